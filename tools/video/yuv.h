// The video's pictures in the codecs' colours: RGBA to YUV 4:2:0 in BT.601's limited range, as the stream is marked.
#pragma once
#include <cstdint>

// Three planes to write into: each with its first row and the bytes from one row to the next.
struct YuvPlanes {
  uint8_t* y;      // width x height luma samples
  uint8_t* u;      // (width + 1) / 2 x (height + 1) / 2 blue-difference samples
  uint8_t* v;      // the same for red-difference
  int32_t y_stride;
  int32_t u_stride;
  int32_t v_stride;
};

// Converts `rgba` (width x height, 4 bytes a pixel, rows top-down, alpha not read). Luma is each pixel's; chroma is
// that of the mean colour of each 2x2 block (at an odd edge, of the pixels the block holds).
void rgba_to_yuv420(const uint8_t* rgba, int32_t width, int32_t height, const YuvPlanes& out);
