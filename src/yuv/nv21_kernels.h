// Vector kernels of the colour conversions, and the choice among them.
//
// A kernel converts the leading columns of a row (or of a row pair) exactly
// as the plain loops of nv21_convert.cc do and returns how many columns it
// converted; the plain loop finishes the row from there. A null entry means
// "no kernel": the plain loop does the whole row.
#pragma once

#include <cstdint>

namespace folvex {

struct Nv21Kernels {
  const char* name;
  // Full-size rows y and y + 1 (y even), which share the chroma row: luma
  // rows at `luma` and `luma + width`, output rows likewise; returns an even
  // count.
  int32_t (*argbRows)(const uint8_t* luma, const uint8_t* chroma, int32_t* out, int32_t width);
  int32_t (*rgb565Rows)(const uint8_t* luma, const uint8_t* chroma, uint8_t* out, int32_t width);
  // One half-size output row of `outWidth` pixels from two luma rows.
  int32_t (*halfSizeRow)(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, int32_t* out,
                         int32_t outWidth);
  // Rows y and y + 1 (y even) into their luma rows (`luma`, `luma + width`)
  // and their whole chroma pairs; returns an even count.
  int32_t (*argbToNv21Rows)(const int32_t* pixels, uint8_t* luma, uint8_t* chroma, int32_t width);
  int32_t (*rgb565ToNv21Rows)(const uint8_t* pixels, uint8_t* luma, uint8_t* chroma, int32_t width);
};

// No kernels at all: the plain routines.
inline constexpr Nv21Kernels kNv21PlainKernels = {"plain", nullptr, nullptr, nullptr, nullptr, nullptr};

// The kernels the routines use on this processor (chosen on every call).
const Nv21Kernels& nv21Kernels();

// Kernel sets; each may run only where its instruction set is present.
#if FOLVEX_X86_KERNELS
const Nv21Kernels& nv21Avx2Kernels();
#endif
const Nv21Kernels& nv21NeonKernels();  // in the library on ARM; on the host only in test builds

// The routines of nv21_convert.h with a given kernel set, so tests can run
// every set on the same input.
void nv21ToArgb8888With(const Nv21Kernels& kernels, const uint8_t* luma, const uint8_t* chroma,
                        int32_t* output, int32_t width, int32_t height);
void nv21ToArgb8888HalfSizeWith(const Nv21Kernels& kernels, const uint8_t* frame, int32_t* output,
                                int32_t width, int32_t height);
void nv21ToRgb565With(const Nv21Kernels& kernels, const uint8_t* frame, uint8_t* output, int32_t width,
                      int32_t height);
void argb8888ToNv21With(const Nv21Kernels& kernels, const int32_t* pixels, uint8_t* output, int32_t width,
                        int32_t height);
void rgb565ToNv21With(const Nv21Kernels& kernels, const uint8_t* pixels, uint8_t* output, int32_t width,
                      int32_t height);

}  // namespace folvex
