// The default spark sheets drawn in memory: a warm hit burst and a cool guard shield, eight 200x200 frames in a row.
#pragma once
#include <cstdint>
#include <vector>

namespace sparks {

inline constexpr int SHEET_IMAGES = 8;      // images in a sheet, left to right
inline constexpr int SIZE = 200;      // pixels, each side of one image
inline constexpr int WIDTH = SHEET_IMAGES * SIZE;
inline constexpr float PI = 3.14159265f;

// A sheet: WIDTH x SIZE pixels, 4 bytes each (R, G, B, A), rows top-down. Colour is 0 wherever alpha is 0.
using Sheet = std::vector<uint8_t>;

struct Colour { float r, g, b, a; };  // straight (not premultiplied) alpha, 0..1

// The whole hit sheet: a warm burst, swelling and fading over the eight frames.
Sheet hit_sheet();
// The whole guard sheet: a cool shield that flashes while a ring spreads out from it.
Sheet guard_sheet();
// One pixel of frame k at distance r and angle th from the image's centre.
Colour hit_pixel(int k, float r, float th);
Colour guard_pixel(int k, float r, float th);

}  // namespace sparks
