// The row kernels of the colour conversions, one complete table per
// instruction set. The plain table is the definition of every result; the
// others write exactly its bytes: they end a row whose width is not a
// multiple of their block with one more block overlapping the one before
// (support/overlapping_blocks.h; full-size widths and blocks are even, so
// every block starts at a 2 x 2 pixel block), and take the scalar steps of
// nv21_convert_steps.h for rows narrower than one block.
//
// Every kernel takes an even width of at least 2, reads only the bytes
// named, writes every byte named and nothing else; inputs and outputs do not
// overlap. Loads and stores assume no alignment beyond the element type.
#pragma once

#include <cstdint>

#include "yuv/nv21_frame.h"

namespace folvex {

struct ColourKernels {
  // Full-size rows y and y + 1 (y even), which share one chroma row: reads
  // `width` luma bytes at `luma0` and at `luma1` and `width` chroma bytes
  // (width / 2 V, U pairs) at `chroma`; writes `width` pixels at `out0` and
  // at `out1` (ARGB ints, or RGB565 byte pairs, 2 * width bytes a row).
  void (*argbRows)(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out0,
                   int32_t* out1, int32_t width);
  void (*rgb565Rows)(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* out0,
                     uint8_t* out1, int32_t width);
  // One half-size row: reads 2 * outWidth bytes at `luma0`, `luma1` (two
  // luma rows) and `chroma` (their chroma row); writes `outWidth` ints at
  // `out`.
  void (*halfSizeRow)(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                      int32_t outWidth);
  // Rows y and y + 1 (y even) to NV21: reads `width` pixels at `pixels0` and
  // at `pixels1` (`width` ints, or 2 * width RGB565 bytes); writes `width`
  // luma bytes at `luma0` and at `luma1`, and the rows' `width` chroma bytes
  // at `chroma`.
  void (*argbToNv21Rows)(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                         uint8_t* chroma, int32_t width);
  void (*rgb565ToNv21Rows)(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                           uint8_t* chroma, int32_t width);
  // The same from RGBA bytes in memory order (4 * width bytes a row, any
  // address, alpha ignored). A set without RGBA rows of its own repacks
  // them into ARGB8888 words for its ARGB rows
  // (colour::rgbaToNv21RowsByWords).
  void (*rgbaToNv21Rows)(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                         uint8_t* chroma, int32_t width);
};

// The plain row loops, the definition.
const ColourKernels& plainColourKernels();

#if FOLVEX_NEON_KERNELS || defined(FOLVEX_NEON_EMULATED)
// NEON (on the host through SIMDe, for the tests only).
const ColourKernels& neonColourKernels();

#if defined(__wasm_simd128__)
// WebAssembly's own ARGB8888 and RGBA to NV21 rows (nv21_convert_wasm.cc),
// entries of the NEON table there.
void wasmArgbToNv21Rows(const int32_t* pixels0, const int32_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                        uint8_t* chroma, int32_t width);
void wasmRgbaToNv21Rows(const uint8_t* pixels0, const uint8_t* pixels1, uint8_t* luma0, uint8_t* luma1,
                        uint8_t* chroma, int32_t width);
#endif
#endif

#if FOLVEX_X86_KERNELS
// Runs only where avx2Runs().
const ColourKernels& avx2ColourKernels();
#endif

// The table the routines use on this processor.
const ColourKernels& activeColourKernels();

// The routines of nv21_convert.h over a given table, so tests can run every
// table on the same input; the same size and stride rules.
void nv21ToArgb8888With(const ColourKernels& kernels, Nv21Planes frame, int32_t* output, int32_t outputStride,
                        int32_t width, int32_t height);
void nv21ToArgb8888HalfSizeWith(const ColourKernels& kernels, Nv21Planes frame, int32_t* output,
                                int32_t outputStride, int32_t width, int32_t height);
void nv21ToRgb565With(const ColourKernels& kernels, Nv21Planes frame, uint8_t* output, int32_t outputStride,
                      int32_t width, int32_t height);
void argb8888ToNv21With(const ColourKernels& kernels, const int32_t* pixels, int32_t pixelStride,
                        MutableNv21Planes output, int32_t width, int32_t height);
void rgb565ToNv21With(const ColourKernels& kernels, const uint8_t* pixels, int32_t pixelStride,
                      MutableNv21Planes output, int32_t width, int32_t height);
void rgbaToNv21With(const ColourKernels& kernels, const uint8_t* pixels, int32_t pixelStride,
                    MutableNv21Planes output, int32_t width, int32_t height);

}  // namespace folvex
