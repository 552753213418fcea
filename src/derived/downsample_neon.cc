// NEON kernels of the downsampling by 4 and by 2.
//
// Memory contract: for an output view of width w and height h (a row of
// `count` outputs) they read input rows 0 to f·h - 1, columns 0 to f·w - 1
// (never past them), and write output columns 0 to w - 1 of rows 0 to h - 1
// at the view's stride. Only whole blocks: the caller keeps partial blocks
// away from them.
#include <cstddef>

#include "derived/downsample.h"
#include "simd/neon.h"

namespace folvex {
namespace {

// Eight block means from input columns 0 to 31 of the four rows at `in`:
// pairwise widening adds over the rows, one more pairwise add for the 4 x 4
// sums, then a saturating narrowing shift by 4 (exactly sum / 16, since a
// sum is at most 4080) and a narrowing to bytes.
inline void stripRow(uint8_t* out, const uint8_t* in, ptrdiff_t step) {
  uint16x8_t left = vpaddlq_u8(vld1q_u8(in));
  uint16x8_t right = vpaddlq_u8(vld1q_u8(in + 16));
  for (int j = 1; j < 4; ++j) {
    const uint8_t* row = in + j * step;
    left = vpadalq_u8(left, vld1q_u8(row));
    right = vpadalq_u8(right, vld1q_u8(row + 16));
  }
  const uint16x4_t l = vqshrn_n_u32(vpaddlq_u16(left), 4);
  const uint16x4_t r = vqshrn_n_u32(vpaddlq_u16(right), 4);
  vst1_u8(out, vmovn_u16(vcombine_u16(l, r)));
}

}  // namespace

void downsampleBy4NeonStrip(const ByteImage& output, const uint8_t* input, int32_t inputStride, int32_t s) {
  const ptrdiff_t step = inputStride;
  for (int32_t oy = 0; oy < output.height; ++oy) {
    stripRow(output.pixels + static_cast<ptrdiff_t>(oy) * output.stride + s / 4,
             input + static_cast<ptrdiff_t>(oy) * 4 * step + s, step);
  }
}

// The strips at s = 0, 32, 64, ... up to L = 4 * (width - 8), and one more at
// L when the last of them started before it: that strip overlaps its
// neighbour and writes the shared output columns again with equal values.
// Rows are the outer loop so each input row is read once, in order; the
// bytes are those of running the strips one after another.
void downsampleBy4Neon(const ByteImage& output, const uint8_t* input, int32_t inputStride) {
  const ptrdiff_t step = inputStride;
  const int32_t last = 4 * (output.width - 8);
  for (int32_t oy = 0; oy < output.height; ++oy) {
    uint8_t* out = output.pixels + static_cast<ptrdiff_t>(oy) * output.stride;
    const uint8_t* in = input + static_cast<ptrdiff_t>(oy) * 4 * step;
    int32_t s = 0;
    for (; s <= last; s += 32) stripRow(out + s / 4, in + s, step);
    if (s - 32 < last) stripRow(out + last / 4, in + last, step);
  }
}

// 16 outputs from 32 columns of two rows: pairwise widening adds of both
// rows (at most 1020), then a truncating narrowing shift by 2.
namespace {
inline void by2Step(const uint8_t* in, ptrdiff_t step, uint8_t* out) {
  const uint8_t* r1 = in + step;
  const uint16x8_t left = vpadalq_u8(vpaddlq_u8(vld1q_u8(in)), vld1q_u8(r1));
  const uint16x8_t right = vpadalq_u8(vpaddlq_u8(vld1q_u8(in + 16)), vld1q_u8(r1 + 16));
  vst1q_u8(out, vcombine_u8(vshrn_n_u16(left, 2), vshrn_n_u16(right, 2)));
}
}  // namespace

// Steps of 16 outputs; the last one ends at count and may overlap the one
// before with equal values. Rows shorter than a step take the plain sums.
void downsampleRowBy2Neon(const uint8_t* in, ptrdiff_t step, uint8_t* out, int32_t count) {
  if (count < 16) {
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* p = in + 2 * i;
      out[i] = static_cast<uint8_t>((p[0] + p[1] + p[step] + p[step + 1]) / 4);
    }
    return;
  }
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) by2Step(in + 2 * i, step, out + i);
  if (i < count) by2Step(in + 2 * (count - 16), step, out + count - 16);
}

}  // namespace folvex
