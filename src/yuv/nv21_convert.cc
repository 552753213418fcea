/*
 * Converts whole frames by walking them two luma rows at a time and handing each pair of rows to a
 * row kernel from a ColourKernels table. The public functions at the end fetch the active table
 * and pass it to the matching walk, which checks the size, works out the row pointers and leaves
 * the pixel arithmetic to the kernel. The walks keep no state between calls, and as the table is a
 * parameter, the same walk runs with whichever kernel set it is given.
 */
#include "yuv/nv21_convert.h"

#include <cstddef>

#include "cpu/vector_paths.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/nv21_convert_steps.h"
#include "yuv/nv21_frame.h"

namespace folvex {
namespace {

// ---- Plain kernels: the definition of every result -------------------------

// Made of the scalar steps of nv21_convert_steps.h.
constexpr ColourKernels kPlain = {"plain",
                                  colour::argbRowsPlain,
                                  colour::rgb565RowsPlain,
                                  colour::halfSizeRowPlain,
                                  colour::argbToNv21RowsPlain,
                                  colour::rgb565ToNv21RowsPlain};

}  // namespace

const ColourKernels& plainColourKernels() { return kPlain; }

// The build decides which branches exist and the processor check which one is taken, so a vector
// table is handed out only after its check has passed. The plain kernels are the fallback for
// both. The choice is made anew on each call.
const ColourKernels& activeColourKernels() {
#if FOLVEX_NEON_KERNELS
  if (neonRuns()) return neonColourKernels();
#endif
#if FOLVEX_X86_KERNELS
  if (avx2Runs()) return avx2ColourKernels();
#endif
  return plainColourKernels();
}

// ---- The frame walks ---------------------------------------------------------

void nv21ToArgb8888With(const ColourKernels& kernels, const uint8_t* luma, const uint8_t* chroma,
                        int32_t* output, int32_t width, int32_t height) {
  // Must come before the loop: with an odd height the last step of two would reach a row past the
  // end.
  if (!nv21SizesUsable(width, height)) return;
  for (int32_t y = 0; y < height; y += 2) {
    // Widened before the multiplication, so that the offset of a large frame does not overflow 32
    // bits.
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    // Two luma rows share one chroma row of the same byte width, hence half the offset: at width
    // 640 and y = 4, row is 2560 and the chroma offset 1280, the start of chroma row 2.
    kernels.argbRows(luma + row, chroma + row / 2, output + row, width);
  }
}

void nv21ToRgb565With(const ColourKernels& kernels, const uint8_t* frame, uint8_t* output, int32_t width,
                      int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  const uint8_t* chroma = frame + static_cast<ptrdiff_t>(width) * height;
  for (int32_t y = 0; y < height; y += 2) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    // The output counts bytes, two per pixel, so its offset is twice the luma offset.
    kernels.rgb565Rows(frame + row, chroma + row / 2, output + 2 * row, width);
  }
}

void nv21ToArgb8888HalfSizeWith(const ColourKernels& kernels, const uint8_t* frame, int32_t* output,
                                int32_t width, int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  const int32_t outWidth = width / 2;
  const uint8_t* chroma = frame + static_cast<ptrdiff_t>(width) * height;
  // Here i counts output rows: at width 640, i = 3 reads luma rows 6 and 7 and chroma from 1920,
  // and writes from int 960.
  for (int32_t i = 0; i < height / 2; ++i) {
    const uint8_t* luma0 = frame + static_cast<ptrdiff_t>(2 * i) * width;
    kernels.halfSizeRow(luma0, luma0 + width, chroma + static_cast<ptrdiff_t>(i) * width,
                        output + static_cast<ptrdiff_t>(i) * outWidth, outWidth);
  }
}

void argb8888ToNv21With(const ColourKernels& kernels, const int32_t* pixels, uint8_t* output, int32_t width,
                        int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  uint8_t* chroma = output + static_cast<ptrdiff_t>(width) * height;
  for (int32_t y = 0; y < height; y += 2) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    // The kernel takes both rows at once because each chroma pair is formed from a 2 x 2 block.
    kernels.argbToNv21Rows(pixels + row, output + row, chroma + row / 2, width);
  }
}

void rgb565ToNv21With(const ColourKernels& kernels, const uint8_t* pixels, uint8_t* output, int32_t width,
                      int32_t height) {
  if (!nv21SizesUsable(width, height)) return;
  uint8_t* chroma = output + static_cast<ptrdiff_t>(width) * height;
  for (int32_t y = 0; y < height; y += 2) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    kernels.rgb565ToNv21Rows(pixels + 2 * row, output + row, chroma + row / 2, width);
  }
}

void nv21ToArgb8888(const uint8_t* luma, const uint8_t* chroma, int32_t* output, int32_t width,
                    int32_t height) {
  nv21ToArgb8888With(activeColourKernels(), luma, chroma, output, width, height);
}
void nv21ToArgb8888HalfSize(const uint8_t* frame, int32_t* output, int32_t width, int32_t height) {
  nv21ToArgb8888HalfSizeWith(activeColourKernels(), frame, output, width, height);
}
void nv21ToRgb565(const uint8_t* frame, uint8_t* output, int32_t width, int32_t height) {
  nv21ToRgb565With(activeColourKernels(), frame, output, width, height);
}
void argb8888ToNv21(const int32_t* pixels, uint8_t* output, int32_t width, int32_t height) {
  argb8888ToNv21With(activeColourKernels(), pixels, output, width, height);
}
void rgb565ToNv21(const uint8_t* pixels, uint8_t* output, int32_t width, int32_t height) {
  rgb565ToNv21With(activeColourKernels(), pixels, output, width, height);
}

}  // namespace folvex
