// RGBA to YUV 4:2:0 in BT.601's limited range, in integers: AVX2 (where the processor has it) and SSE2 for whole runs
// of pixels, a plain loop for the rest, all giving the same bytes; two rows at a time, so that each pixel comes from
// memory once for its luma and its block's chroma.
#include "yuv.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KDZ_YUV_AVX2 1
#endif

namespace {

// BT.601 with luma in 16..235 and chroma in 16..240, scaled by 2^16 (each chroma row sums to 0, so a grey has
// neutral chroma exactly).
constexpr int32_t YR = 16829, YG = 33039, YB = 6416;
constexpr int32_t UR = -9714, UG = -19070, UB = 28784;
constexpr int32_t VR = 28784, VG = -24103, VB = -4681;

#if defined(__SSE2__)
// Sums of c0 * p0 + c1 * p1 + c2 * p2 (+ c3 * p3) for four pixels, two in each of `lo` and `hi` as 16-bit lanes,
// with the coefficients repeated twice in `coef`; exact in 32 bits.
inline __m128i weigh4(__m128i lo, __m128i hi, __m128i coef) {
  const __m128 a = _mm_castsi128_ps(_mm_madd_epi16(lo, coef)), b = _mm_castsi128_ps(_mm_madd_epi16(hi, coef));
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Luma of four pixels: 16-bit lanes take YG - 2^16 (YG is past their range) and the green's 2^16 is added apart.
inline __m128i luma4(__m128i px) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i coef = _mm_set_epi16(0, YB, YG - 65536, YR, 0, YB, YG - 65536, YR);
  const __m128i sum = weigh4(_mm_unpacklo_epi8(px, zero), _mm_unpackhi_epi8(px, zero), coef);
  const __m128i green = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(px, 8), _mm_set1_epi32(0xFF)), 16);
  return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(sum, green), _mm_set1_epi32((16 << 16) + (1 << 15))), 16);
}

// Sixteen pixels' luma at a time from pixel x on; returns where it stopped.
int32_t luma_run_sse2(const uint8_t* rgba, int32_t width, uint8_t* y, int32_t x) {
  for (; x + 16 <= width; x += 16) {
    const __m128i* p = reinterpret_cast<const __m128i*>(rgba + 4 * x);
    const __m128i a = _mm_packs_epi32(luma4(_mm_loadu_si128(p)), luma4(_mm_loadu_si128(p + 1)));
    const __m128i b = _mm_packs_epi32(luma4(_mm_loadu_si128(p + 2)), luma4(_mm_loadu_si128(p + 3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), _mm_packus_epi16(a, b));
  }
  return x;
}

// The sums of two blocks' four pixels (16-bit lanes: r g b a of the first block, then of the second) from four
// pixels of a row and the four below them.
inline __m128i block_sums(__m128i top, __m128i bottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
  const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
  return _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)), _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
}

// Chroma of four blocks at a time from block cx on; returns where it stopped.
int32_t chroma_run_sse2(const uint8_t* top, const uint8_t* bottom, int32_t pairs, uint8_t* u, uint8_t* v, int32_t cx) {
  const __m128i ucoef = _mm_set_epi16(0, UB, UG, UR, 0, UB, UG, UR);
  const __m128i vcoef = _mm_set_epi16(0, VB, VG, VR, 0, VB, VG, VR);
  const __m128i half = _mm_set1_epi32((128 << 18) + (1 << 17));
  for (; cx + 4 <= pairs; cx += 4) {
    const __m128i* t = reinterpret_cast<const __m128i*>(top + 8 * cx);
    const __m128i* b = reinterpret_cast<const __m128i*>(bottom + 8 * cx);
    const __m128i first = block_sums(_mm_loadu_si128(t), _mm_loadu_si128(b));
    const __m128i second = block_sums(_mm_loadu_si128(t + 1), _mm_loadu_si128(b + 1));
    const __m128i us = _mm_srai_epi32(_mm_add_epi32(weigh4(first, second, ucoef), half), 18);
    const __m128i vs = _mm_srai_epi32(_mm_add_epi32(weigh4(first, second, vcoef), half), 18);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(us, vs), _mm_setzero_si128());
    const int32_t uu = _mm_cvtsi128_si32(bytes), vv = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4));  // u0..u3, v0..v3
    for (int k = 0; k < 4; k++) {
      u[cx + k] = static_cast<uint8_t>(uu >> (8 * k));
      v[cx + k] = static_cast<uint8_t>(vv >> (8 * k));
    }
  }
  return cx;
}
#endif

#if defined(KDZ_YUV_AVX2)
// The same steps as weigh4, luma4 and block_sums on eight pixels (or four blocks) at a time, each 128-bit half on its
// own; the halves' results are put back in order where they are stored.
__attribute__((target("avx2"))) inline __m256i weigh8(__m256i lo, __m256i hi, __m256i coef) {
  const __m256 a = _mm256_castsi256_ps(_mm256_madd_epi16(lo, coef));
  const __m256 b = _mm256_castsi256_ps(_mm256_madd_epi16(hi, coef));
  return _mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

__attribute__((target("avx2"))) inline __m256i luma8(__m256i px) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i coef = _mm256_setr_epi16(YR, YG - 65536, YB, 0, YR, YG - 65536, YB, 0, YR, YG - 65536, YB, 0, YR,
                                         YG - 65536, YB, 0);
  const __m256i sum = weigh8(_mm256_unpacklo_epi8(px, zero), _mm256_unpackhi_epi8(px, zero), coef);
  const __m256i green = _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(px, 8), _mm256_set1_epi32(0xFF)), 16);
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(sum, green), _mm256_set1_epi32((16 << 16) + (1 << 15))),
                           16);
}

// Thirty-two pixels' luma at a time; returns how many pixels it did.
__attribute__((target("avx2"))) int32_t luma_run_avx2(const uint8_t* rgba, int32_t width, uint8_t* y) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);  // the halves' groups of four back in order
  int32_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i* p = reinterpret_cast<const __m256i*>(rgba + 4 * x);
    const __m256i a = _mm256_packs_epi32(luma8(_mm256_loadu_si256(p)), luma8(_mm256_loadu_si256(p + 1)));
    const __m256i b = _mm256_packs_epi32(luma8(_mm256_loadu_si256(p + 2)), luma8(_mm256_loadu_si256(p + 3)));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + x), bytes);
  }
  return x;
}

__attribute__((target("avx2"))) inline __m256i block_sums8(__m256i top, __m256i bottom) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_add_epi16(_mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero));
  const __m256i hi = _mm256_add_epi16(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero));
  return _mm256_unpacklo_epi64(_mm256_add_epi16(lo, _mm256_srli_si256(lo, 8)),
                               _mm256_add_epi16(hi, _mm256_srli_si256(hi, 8)));
}

// Chroma of eight blocks at a time; returns how many blocks it did.
__attribute__((target("avx2"))) int32_t chroma_run_avx2(const uint8_t* top, const uint8_t* bottom, int32_t pairs,
                                                        uint8_t* u, uint8_t* v) {
  const __m256i ucoef = _mm256_setr_epi16(UR, UG, UB, 0, UR, UG, UB, 0, UR, UG, UB, 0, UR, UG, UB, 0);
  const __m256i vcoef = _mm256_setr_epi16(VR, VG, VB, 0, VR, VG, VB, 0, VR, VG, VB, 0, VR, VG, VB, 0);
  const __m256i half = _mm256_set1_epi32((128 << 18) + (1 << 17));
  const __m256i blocks = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);  // blocks 0 1 4 5 | 2 3 6 7 back in order
  const __m256i planes = _mm256_setr_epi32(0, 4, 1, 5, 2, 3, 6, 7);  // u0-3 u4-7 v0-3 v4-7 in the low half
  int32_t cx = 0;
  for (; cx + 8 <= pairs; cx += 8) {
    const __m256i* t = reinterpret_cast<const __m256i*>(top + 8 * cx);
    const __m256i* b = reinterpret_cast<const __m256i*>(bottom + 8 * cx);
    const __m256i first = block_sums8(_mm256_loadu_si256(t), _mm256_loadu_si256(b));
    const __m256i second = block_sums8(_mm256_loadu_si256(t + 1), _mm256_loadu_si256(b + 1));
    const __m256i us = _mm256_permutevar8x32_epi32(
        _mm256_srai_epi32(_mm256_add_epi32(weigh8(first, second, ucoef), half), 18), blocks);
    const __m256i vs = _mm256_permutevar8x32_epi32(
        _mm256_srai_epi32(_mm256_add_epi32(weigh8(first, second, vcoef), half), 18), blocks);
    const __m256i bytes = _mm256_permutevar8x32_epi32(
        _mm256_packus_epi16(_mm256_packs_epi32(us, vs), _mm256_setzero_si256()), planes);
    const __m128i low = _mm256_castsi256_si128(bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + cx), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + cx), _mm_srli_si128(low, 8));
  }
  return cx;
}

// Whether this processor runs the AVX2 steps, asked once.
bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

// The runs the processor has, widest first: each returns where it stopped, for the next and the plain loop.
int32_t luma_runs([[maybe_unused]] const uint8_t* rgba, [[maybe_unused]] int32_t width, [[maybe_unused]] uint8_t* y) {
  int32_t x = 0;
#if defined(KDZ_YUV_AVX2)
  if (has_avx2()) x = luma_run_avx2(rgba, width, y);
#endif
#if defined(__SSE2__)
  x = luma_run_sse2(rgba, width, y, x);
#endif
  return x;
}

int32_t chroma_runs([[maybe_unused]] const uint8_t* top, [[maybe_unused]] const uint8_t* bottom,
                    [[maybe_unused]] int32_t pairs, [[maybe_unused]] uint8_t* u, [[maybe_unused]] uint8_t* v) {
  int32_t cx = 0;
#if defined(KDZ_YUV_AVX2)
  if (has_avx2()) cx = chroma_run_avx2(top, bottom, pairs, u, v);
#endif
#if defined(__SSE2__)
  cx = chroma_run_sse2(top, bottom, pairs, u, v, cx);
#endif
  return cx;
}

void luma_row(const uint8_t* rgba, int32_t width, uint8_t* y) {
  for (int32_t x = luma_runs(rgba, width, y); x < width; x++) {
    const int32_t r = rgba[4 * x], g = rgba[4 * x + 1], b = rgba[4 * x + 2];
    y[x] = static_cast<uint8_t>((YR * r + YG * g + YB * b + (16 << 16) + (1 << 15)) >> 16);
  }
}

}  // namespace

void rgba_to_yuv420(const uint8_t* rgba, int32_t width, int32_t height, const YuvPlanes& out) {
  const int64_t row = static_cast<int64_t>(width) * 4;
  for (int32_t cy = 0; cy < (height + 1) / 2; cy++) {
    const uint8_t* top = rgba + 2 * cy * row;
    const bool pair = 2 * cy + 1 < height;
    const uint8_t* bottom = pair ? top + row : top;  // an odd last row stands for both
    luma_row(top, width, out.y + static_cast<int64_t>(2 * cy) * out.y_stride);
    if (pair) luma_row(bottom, width, out.y + static_cast<int64_t>(2 * cy + 1) * out.y_stride);
    uint8_t* u = out.u + static_cast<int64_t>(cy) * out.u_stride;
    uint8_t* v = out.v + static_cast<int64_t>(cy) * out.v_stride;
    const int32_t pairs = width / 2;
    for (int32_t cx = chroma_runs(top, bottom, pairs, u, v); cx < pairs; cx++) {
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
