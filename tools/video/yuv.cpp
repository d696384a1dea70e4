// RGBA to YUV 4:2:0 in BT.601's limited range, in integers: a plain loop the compiler turns into vector code, several
// times faster than the general scaler for this one conversion.
#include "yuv.h"

namespace {

// BT.601 with luma in 16..235 and chroma in 16..240, scaled by 2^16 (each chroma row sums to 0, so a grey has
// neutral chroma exactly).
constexpr int32_t YR = 16829, YG = 33039, YB = 6416;
constexpr int32_t UR = -9714, UG = -19070, UB = 28784;
constexpr int32_t VR = 28784, VG = -24103, VB = -4681;

void luma_row(const uint8_t* rgba, int32_t width, uint8_t* y) {
  for (int32_t x = 0; x < width; x++) {
    const int32_t r = rgba[4 * x], g = rgba[4 * x + 1], b = rgba[4 * x + 2];
    y[x] = static_cast<uint8_t>((YR * r + YG * g + YB * b + (16 << 16) + (1 << 15)) >> 16);
  }
}

}  // namespace

void rgba_to_yuv420(const uint8_t* rgba, int32_t width, int32_t height, const YuvPlanes& out) {
  const int64_t row = static_cast<int64_t>(width) * 4;
  for (int32_t r = 0; r < height; r++) luma_row(rgba + r * row, width, out.y + static_cast<int64_t>(r) * out.y_stride);
  for (int32_t cy = 0; cy < (height + 1) / 2; cy++) {
    const uint8_t* top = rgba + 2 * cy * row;
    const uint8_t* bottom = 2 * cy + 1 < height ? top + row : top;  // an odd last row stands for both
    uint8_t* u = out.u + static_cast<int64_t>(cy) * out.u_stride;
    uint8_t* v = out.v + static_cast<int64_t>(cy) * out.v_stride;
    const int32_t pairs = width / 2;
    for (int32_t cx = 0; cx < pairs; cx++) {
      const uint8_t* a = top + 8 * cx;
      const uint8_t* b = bottom + 8 * cx;
      // Sums of four pixels: the mean's share is taken in the final shift (2^16 * 4).
      const int32_t rs = a[0] + a[4] + b[0] + b[4];
      const int32_t gs = a[1] + a[5] + b[1] + b[5];
      const int32_t bs = a[2] + a[6] + b[2] + b[6];
      u[cx] = static_cast<uint8_t>((UR * rs + UG * gs + UB * bs + (128 << 18) + (1 << 17)) >> 18);
      v[cx] = static_cast<uint8_t>((VR * rs + VG * gs + VB * bs + (128 << 18) + (1 << 17)) >> 18);
    }
    if (width % 2 != 0) {  // an odd last column: its two pixels (or one) stand for the block
      const uint8_t* a = top + 8 * pairs;
      const uint8_t* b = bottom + 8 * pairs;
      const int32_t rs = 2 * (a[0] + b[0]), gs = 2 * (a[1] + b[1]), bs = 2 * (a[2] + b[2]);
      u[pairs] = static_cast<uint8_t>((UR * rs + UG * gs + UB * bs + (128 << 18) + (1 << 17)) >> 18);
      v[pairs] = static_cast<uint8_t>((VR * rs + VG * gs + VB * bs + (128 << 18) + (1 << 17)) >> 18);
    }
  }
}
