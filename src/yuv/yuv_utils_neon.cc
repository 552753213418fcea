// NEON kernels of the frame geometry (armv7 with NEON, and arm64).
//
// Quarter turns move 8 x 8 tiles, of bytes in 64-bit registers and of pairs
// in 128-bit ones: the tile's rows are loaded bottom row first, so a plain
// transpose (three rounds of lane transposition) is the clockwise turn.
// Bytes are loaded through uint8_t pointers only (no alignment is assumed).
// Loops over registers are unrolled (pragma) so they stay in registers.
#include "simd/neon.h"
#include "yuv/yuv_utils_kernels.h"
#include "yuv/yuv_utils_vector.h"

namespace folvex {
namespace geometry {
namespace {

struct Neon {
  using V = uint8x16_t;
  static constexpr size_t kBytes = 16;
  static V load(const uint8_t* p) { return vld1q_u8(p); }
  static void store(uint8_t* p, V v) { vst1q_u8(p, v); }
  static V reverseBytes(V v) {
    v = vrev64q_u8(v);
    return vcombine_u8(vget_high_u8(v), vget_low_u8(v));
  }
  static V reversePairs(V v) {
    v = vreinterpretq_u8_u16(vrev64q_u16(vreinterpretq_u16_u8(v)));
    return vcombine_u8(vget_high_u8(v), vget_low_u8(v));
  }
};

void mirrorBytesNeon(uint8_t* row, int32_t count) { mirrorRow<Neon, 1>(row, count); }
void mirrorPairsNeon(uint8_t* row, int32_t count) { mirrorRow<Neon, 2>(row, count); }
void reverseBytesNeon(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Neon, 1>(s, d, count); }
void reversePairsNeon(const uint8_t* s, uint8_t* d, size_t count) { reverseCopy<Neon, 2>(s, d, count); }

void rotateBytes90Neon(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  if (width < 8 || height < 8) {
    plainGeometryKernels().rotateBytes90(source, width, height, destination);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  forEachTile(h, w, 8, 8, 8, 8, 0, [&](size_t i0, size_t j0) {
    uint8x8_t r[8];
#pragma GCC unroll 16
    for (size_t t = 0; t < 8; ++t) r[t] = vld1_u8(source + (i0 + 7 - t) * w + j0);
    // Bytes of row pairs, then 16-bit units of row quads, then 32-bit halves.
    const uint8x8x2_t t01 = vtrn_u8(r[0], r[1]);
    const uint8x8x2_t t23 = vtrn_u8(r[2], r[3]);
    const uint8x8x2_t t45 = vtrn_u8(r[4], r[5]);
    const uint8x8x2_t t67 = vtrn_u8(r[6], r[7]);
    const uint16x4x2_t u02 = vtrn_u16(vreinterpret_u16_u8(t01.val[0]), vreinterpret_u16_u8(t23.val[0]));
    const uint16x4x2_t u13 = vtrn_u16(vreinterpret_u16_u8(t01.val[1]), vreinterpret_u16_u8(t23.val[1]));
    const uint16x4x2_t u46 = vtrn_u16(vreinterpret_u16_u8(t45.val[0]), vreinterpret_u16_u8(t67.val[0]));
    const uint16x4x2_t u57 = vtrn_u16(vreinterpret_u16_u8(t45.val[1]), vreinterpret_u16_u8(t67.val[1]));
    const uint32x2x2_t c04 = vtrn_u32(vreinterpret_u32_u16(u02.val[0]), vreinterpret_u32_u16(u46.val[0]));
    const uint32x2x2_t c15 = vtrn_u32(vreinterpret_u32_u16(u13.val[0]), vreinterpret_u32_u16(u57.val[0]));
    const uint32x2x2_t c26 = vtrn_u32(vreinterpret_u32_u16(u02.val[1]), vreinterpret_u32_u16(u46.val[1]));
    const uint32x2x2_t c37 = vtrn_u32(vreinterpret_u32_u16(u13.val[1]), vreinterpret_u32_u16(u57.val[1]));
    uint8_t* out = destination + j0 * h + (h - 8 - i0);
    vst1_u8(out + 0 * h, vreinterpret_u8_u32(c04.val[0]));
    vst1_u8(out + 1 * h, vreinterpret_u8_u32(c15.val[0]));
    vst1_u8(out + 2 * h, vreinterpret_u8_u32(c26.val[0]));
    vst1_u8(out + 3 * h, vreinterpret_u8_u32(c37.val[0]));
    vst1_u8(out + 4 * h, vreinterpret_u8_u32(c04.val[1]));
    vst1_u8(out + 5 * h, vreinterpret_u8_u32(c15.val[1]));
    vst1_u8(out + 6 * h, vreinterpret_u8_u32(c26.val[1]));
    vst1_u8(out + 7 * h, vreinterpret_u8_u32(c37.val[1]));
  });
}

void rotatePairs90Neon(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  if (width < 8 || height < 8) {
    plainGeometryKernels().rotatePairs90(source, width, height, destination);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  forEachTile(h, w, 8, 8, 4, 8, 0, [&](size_t i0, size_t j0) {
    uint16x8_t r[8];
#pragma GCC unroll 16
    for (size_t t = 0; t < 8; ++t) r[t] = vreinterpretq_u16_u8(vld1q_u8(source + 2 * ((i0 + 7 - t) * w + j0)));
    // Pairs of row pairs, then pair-couples of row quads, then 64-bit halves.
    const uint16x8x2_t t01 = vtrnq_u16(r[0], r[1]);
    const uint16x8x2_t t23 = vtrnq_u16(r[2], r[3]);
    const uint16x8x2_t t45 = vtrnq_u16(r[4], r[5]);
    const uint16x8x2_t t67 = vtrnq_u16(r[6], r[7]);
    const uint32x4x2_t u02 = vtrnq_u32(vreinterpretq_u32_u16(t01.val[0]), vreinterpretq_u32_u16(t23.val[0]));
    const uint32x4x2_t u13 = vtrnq_u32(vreinterpretq_u32_u16(t01.val[1]), vreinterpretq_u32_u16(t23.val[1]));
    const uint32x4x2_t u46 = vtrnq_u32(vreinterpretq_u32_u16(t45.val[0]), vreinterpretq_u32_u16(t67.val[0]));
    const uint32x4x2_t u57 = vtrnq_u32(vreinterpretq_u32_u16(t45.val[1]), vreinterpretq_u32_u16(t67.val[1]));
    const uint32x4_t low[4] = {u02.val[0], u13.val[0], u02.val[1], u13.val[1]};
    const uint32x4_t high[4] = {u46.val[0], u57.val[0], u46.val[1], u57.val[1]};
    uint8_t* out = destination + 2 * (j0 * h + (h - 8 - i0));
#pragma GCC unroll 16
    for (size_t c = 0; c < 4; ++c) {
      const uint32x4_t first = vcombine_u32(vget_low_u32(low[c]), vget_low_u32(high[c]));
      const uint32x4_t second = vcombine_u32(vget_high_u32(low[c]), vget_high_u32(high[c]));
      vst1q_u8(out + 2 * c * h, vreinterpretq_u8_u32(first));
      vst1q_u8(out + 2 * (c + 4) * h, vreinterpretq_u8_u32(second));
    }
  });
}

constexpr GeometryKernels kNeon = {mirrorBytesNeon,  mirrorPairsNeon,   reverseBytesNeon,
                           reversePairsNeon, rotateBytes90Neon, rotatePairs90Neon};

}  // namespace
}  // namespace geometry

const GeometryKernels& neonGeometryKernels() { return geometry::kNeon; }

}  // namespace folvex
