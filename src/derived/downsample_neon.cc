// NEON kernels of the factor-4 downsampling.
//
// Memory contract: for an output view of width w and height h they read
// input rows 0 to 4h - 1, columns 0 to 4w - 1 (never past them), and write
// output columns 0 to w - 1 of rows 0 to h - 1 at the view's stride. Only
// whole 4 x 4 blocks: the caller keeps partial blocks away from them.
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

}  // namespace folvex
