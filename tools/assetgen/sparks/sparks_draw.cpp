// Drawing the default spark sheets in memory, pixel by pixel.
#include "sparks_draw.h"

#include <algorithm>
#include <cmath>

namespace sparks {

inline float smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
inline float mix(float a, float b, float t) { return a + (b - a) * t; }
// Smallest difference of two angles, 0..pi.
inline float angle_gap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 2.0f * PI);
  return d > PI ? 2.0f * PI - d : d;
}

// Lays a colour with coverage `a` over what is there ("over" compositing).
inline void over(Colour& dst, float r, float g, float b, float a) {
  a = std::clamp(a, 0.0f, 1.0f);
  if (a <= 0.0f) return;
  const float out = a + dst.a * (1.0f - a);
  dst.r = (r * a + dst.r * dst.a * (1.0f - a)) / out;
  dst.g = (g * a + dst.g * dst.a * (1.0f - a)) / out;
  dst.b = (b * a + dst.b * dst.a * (1.0f - a)) / out;
  dst.a = out;
}

// One pixel of the hit burst in frame k, at distance r and angle th from the image's centre: a white-hot core
// that swells and fades, twelve flame rays that shoot outward, and embers flying off from the third frame on.
Colour hit_pixel(int k, float r, float th) {
  const float t = k / float(SHEET_IMAGES - 1);  // 0 on the first frame, 1 on the last
  const float fade = 1.0f - 0.85f * t;  // the last frame is faint, not empty
  Colour c{0, 0, 0, 0};
  // rays
  const float length = 34.0f + 58.0f * std::sqrt(t);
  for (int i = 0; i < 12; i++) {
    const float dir = i * (2.0f * PI / 12.0f) + 0.21f * float((i * 7) % 5);
    const float len = length * (i % 2 == 0 ? 1.0f : 0.78f);
    if (r >= len) continue;
    const float half = (0.16f - 0.07f * t) * (1.0f - r / len);
    const float cover = 1.0f - smooth(half * 0.55f, half + 0.01f, angle_gap(th, dir));
    over(c, 1.0f, 0.85f - 0.5f * r / len, 0.25f - 0.2f * r / len, cover * 0.95f * std::pow(fade, 1.1f));
  }
  // embers
  if (k >= 2) {
    const float orbit = 38.0f + 56.0f * t;
    const float size = 6.0f - 3.0f * t;
    for (int i = 0; i < 8; i++) {
      const float dir = i * (2.0f * PI / 8.0f) + 0.39f;
      const float ex = orbit * std::cos(dir), ey = orbit * std::sin(dir);
      const float px = r * std::cos(th), py = r * std::sin(th);
      const float d = std::hypot(px - ex, py - ey);
      over(c, 1.0f, 0.45f, 0.08f, (1.0f - smooth(size - 1.5f, size, d)) * fade * 1.1f);
    }
  }
  // core
  const float core = 16.0f + 34.0f * std::sin(std::min(t * 1.6f, 1.0f) * PI * 0.5f) - 18.0f * t * t;
  const float cover = 1.0f - smooth(core - 4.0f, core, r);
  const float heat = std::clamp(r / std::max(core, 1.0f), 0.0f, 1.0f);
  over(c, 1.0f, mix(1.0f, 0.6f, heat), mix(0.85f, 0.12f, heat), cover * std::pow(fade, 0.8f));
  return c;
}

// Distance-like measure to a hexagon's outline: 1 on the outline of a hexagon of "radius" 1 (flat sides).
inline float hex_measure(float r, float th) {
  const float sector = std::fmod(th + 2.0f * PI, PI / 3.0f) - PI / 6.0f;
  return r * std::cos(sector) / std::cos(PI / 6.0f);
}

// One pixel of the guard shield in frame k: a pale hexagonal shield that flashes and fades while a blue ring
// spreads out from it.
Colour guard_pixel(int k, float r, float th) {
  const float t = k / float(SHEET_IMAGES - 1);
  const float fade = 1.0f - 0.85f * t;  // the last frame is faint, not empty
  Colour c{0, 0, 0, 0};
  // the shield's face and its bright rim
  const float hex = 46.0f + 12.0f * t;
  const float m = hex_measure(r, th + 0.0f);
  const float inside = 1.0f - smooth(hex - 1.5f, hex, m);
  over(c, 0.35f, 0.6f, 1.0f, inside * 0.45f * fade * fade);
  const float rim = 1.0f - smooth(2.0f, 4.5f, std::fabs(m - hex));
  over(c, 0.8f, 0.95f, 1.0f, rim * std::pow(fade, 1.5f));
  // the spreading ring
  const float radius = 24.0f + 66.0f * t;
  const float thick = 13.0f * fade + 3.0f;
  const float ring = 1.0f - smooth(thick * 0.5f - 1.5f, thick * 0.5f, std::fabs(r - radius));
  over(c, 0.45f, 0.8f, 1.0f, ring * 0.95f * std::pow(fade, 0.9f));
  // the flash of the first frames
  const float flash = 20.0f * (1.0f - 3.0f * t);
  if (flash > 0.0f) over(c, 1.0f, 1.0f, 1.0f, (1.0f - smooth(flash - 5.0f, flash, r)) * 0.9f);
  return c;
}

// Draws a whole sheet with `pixel` (hit_pixel or guard_pixel).
inline Sheet draw_sheet(Colour (*pixel)(int, float, float)) {
  Sheet sheet(size_t(WIDTH) * SIZE * 4, 0);
  for (int k = 0; k < SHEET_IMAGES; k++) {
    for (int y = 0; y < SIZE; y++) {
      for (int x = 0; x < SIZE; x++) {
        const float dx = x + 0.5f - SIZE / 2.0f, dy = SIZE / 2.0f - (y + 0.5f);
        const float r = std::hypot(dx, dy);
        if (r > 97.0f) continue;  // the corners and edges of every image stay clear
        const Colour c = pixel(k, r, std::atan2(dy, dx));
        const int a = int(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255.0f));
        if (a == 0) continue;
        uint8_t* p = &sheet[(size_t(y) * WIDTH + size_t(k) * SIZE + x) * 4];
        p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
        p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
        p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
        p[3] = uint8_t(a);
      }
    }
  }
  return sheet;
}

Sheet hit_sheet() { return draw_sheet(hit_pixel); }
Sheet guard_sheet() { return draw_sheet(guard_pixel); }

}  // namespace sparks
