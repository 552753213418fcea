// The C interface's calls: the checks of every argument, then one routine
// call, then the results. Contracts are in include/folvex/folvex.h.
#include <cstdlib>
#include <new>

#include "capi/checks.h"
#include "capi/workspace.h"
#include "cpu/zeltra_cpu.h"
#include "derived/downsample.h"
#include "derived/edge_bitmap.h"
#include "folvex/folvex.h"
#include "measures/bucket_distribution.h"
#include "measures/frame_signature.h"
#include "measures/image_statistics.h"
#include "sharpness/blur_classification.h"
#include "yuv/nv21_convert.h"
#include "yuv/yuv_utils.h"

using folvex::capi::checkNv21Sizes;
using folvex::capi::checkPlane;
using folvex::capi::checkSizes;
using folvex::capi::checkWordAligned;
using folvex::capi::Extent;
using folvex::capi::overlap;

// Puts a C boundary round the C++ image routines: pointers, sizes, planes and overlaps are checked
// in that order, and only then does a routine run, so the routines receive arguments that have
// passed. Planes become address ranges, which the overlap tests compare. The frame measures keep
// their scratch in a folvex_workspace, which also records the size of its last distribution;
// folvex_signature depends on that record and so must follow folvex_bucket_distribution. The
// assertions stop the build if the public constants drift from the internal ones.
static_assert(FOLVEX_BUCKET_COUNT == folvex::kBucketCount);
static_assert(FOLVEX_SIGNATURE_LENGTH == folvex::kSignatureLength);
static_assert(FOLVEX_SHARP_SHARE_LIMIT == folvex::kSharpShareLimit);
static_assert(FOLVEX_CPU_FAMILY_OTHER == zeltra_cpuFamilyOther && FOLVEX_CPU_FAMILY_ARM == zeltra_cpuFamilyArm);
// folvex_cpu_features returns the internal mask untranslated, so each public bit has to equal its
// internal one.
static_assert(FOLVEX_CPU_ARMV7 == zeltra_cpuArmv7 && FOLVEX_CPU_VFPV3 == zeltra_cpuVfpv3 &&
              FOLVEX_CPU_NEON == zeltra_cpuNeon && FOLVEX_CPU_LDREX_STREX == zeltra_cpuExclusiveAccess &&
              FOLVEX_CPU_VFPV2 == zeltra_cpuVfpv2 && FOLVEX_CPU_VFP_D32 == zeltra_cpuVfpD32 &&
              FOLVEX_CPU_HALF_FLOAT == zeltra_cpuHalfFloat && FOLVEX_CPU_VFP_FMA == zeltra_cpuVfpFma &&
              FOLVEX_CPU_NEON_FMA == zeltra_cpuNeonFma && FOLVEX_CPU_IDIV_ARM == zeltra_cpuDivideArm &&
              FOLVEX_CPU_IDIV_THUMB == zeltra_cpuDivideThumb && FOLVEX_CPU_IWMMXT == zeltra_cpuWmmx);

namespace {


// A plane as the caller declares it.
struct Declared {
  const void* first;
  int32_t stride;
  size_t length;
};

// An NV21 frame's two planes, checked together.
folvex_status checkNv21Planes(Declared luma, Declared chroma, int32_t width, int32_t height, Extent* lumaExtent,
                              Extent* chromaExtent) {
  // Chroma rows are as wide as luma rows, because each pair of pixels shares two chroma bytes, but
  // there are half as many: a 1280 x 720 frame has 360 chroma rows of 1280 bytes.
  FOLVEX_TRY(checkPlane(luma.first, luma.stride, luma.length, width, height, lumaExtent));
  FOLVEX_TRY(checkPlane(chroma.first, chroma.stride, chroma.length, width, height / 2, chromaExtent));
  return FOLVEX_OK;
}

// The conversions from NV21: the frame's two planes, then an output of
// `rows` rows of `rowBytes` (ARGB8888 ones on 4-byte boundaries) that
// overlaps neither.
folvex_status checkFromNv21(Declared luma, Declared chroma, int32_t width, int32_t height, Declared output,
                            int64_t rowBytes, int64_t rows, bool words) {
  // Nulls are tested for all three planes before the sizes, so a call with both faults reports the
  // null pointer. checkPlane alone would find a null output only after the size and input checks.
  if (luma.first == nullptr || chroma.first == nullptr || output.first == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  FOLVEX_TRY(checkNv21Sizes(width, height));
  Extent y, vu, out;
  FOLVEX_TRY(checkNv21Planes(luma, chroma, width, height, &y, &vu));
  FOLVEX_TRY(checkPlane(output.first, output.stride, output.length, rowBytes, rows, &out));
  if (words) FOLVEX_TRY(checkWordAligned(output.first, output.stride));
  // The ranges include the padding between rows, so an output laid in the gaps of an input is
  // refused too. The two inputs are not compared with each other, since both are only read.
  if (overlap(out, y) || overlap(out, vu)) return FOLVEX_ERROR_OVERLAP;
  return FOLVEX_OK;
}

// The conversions to NV21: an input of `bytesPerPixel` bytes a pixel (on
// 4-byte boundaries when it is `words`, ARGB8888's), then the output
// frame's two planes, overlapping neither it nor each other.
folvex_status checkToNv21(Declared input, int32_t bytesPerPixel, int32_t width, int32_t height, Declared luma,
                          Declared chroma, bool words) {
  if (input.first == nullptr || luma.first == nullptr || chroma.first == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  FOLVEX_TRY(checkNv21Sizes(width, height));
  Extent in, y, vu;
  // Widened to 64 bits before the product: a 1000000000 x 2 frame passes the size check, and at 4
  // bytes a pixel its row is 4000000000 bytes, past int32_t. No int32_t stride can hold such a
  // row, so checkPlane then refuses it.
  FOLVEX_TRY(checkPlane(input.first, input.stride, input.length, int64_t{width} * bytesPerPixel, height, &in));
  if (words) FOLVEX_TRY(checkWordAligned(input.first, input.stride));
  FOLVEX_TRY(checkNv21Planes(luma, chroma, width, height, &y, &vu));
  // Here both NV21 planes are written, so they are also compared with each other.
  if (overlap(in, y) || overlap(in, vu) || overlap(y, vu)) return FOLVEX_ERROR_OVERLAP;
  return FOLVEX_OK;
}

}  // namespace

namespace folvex::capi {

// Builds the workspace in memory that the caller has already checked for size and alignment. The
// recorded size of 0 x 0 means no distribution yet: checkSizes refuses sides below 1, so no valid
// request can match it.
folvex_workspace* prepareWorkspace(void* memory, bool owned) {
  auto* workspace = new (memory) folvex_workspace;
  workspace->distributionWidth = 0;
  workspace->distributionHeight = 0;
  workspace->owned = owned;
  return workspace;
}

// The memory is released with free. posix_memalign wants a power of two that is a multiple of a
// pointer's size; raising small alignments meets the second condition, and an alignof value
// already meets the first.
void* allocateAligned(size_t size, size_t alignment) {
  // posix_memalign takes no alignment below a pointer's.
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  void* memory = nullptr;
  // The failure is in the return value, not in errno, and the pointer is not relied on after one.
  if (posix_memalign(&memory, alignment, size) != 0) return nullptr;
  return memory;
}

}  // namespace folvex::capi

extern "C" {

// ---- Version and status -----------------------------------------------------

const char* folvex_version(void) { return FOLVEX_VERSION_STRING; }

// The texts are string literals, so the caller must not free them. The switch has no default case,
// which lets a compiler warn about a status with no text; a number outside the enum falls through
// to the last line.
const char* folvex_status_string(folvex_status status) {
  switch (status) {
    case FOLVEX_OK:
      return "ok";
    case FOLVEX_ERROR_NULL_POINTER:
      return "null pointer";
    case FOLVEX_ERROR_NULL_WORKSPACE:
      return "null workspace";
    case FOLVEX_ERROR_BAD_SIZE:
      return "size below 1";
    case FOLVEX_ERROR_SIZE_TOO_LARGE:
      return "size too large";
    case FOLVEX_ERROR_STRIDE_TOO_SMALL:
      return "stride shorter than a row";
    case FOLVEX_ERROR_ODD_SIZE:
      return "odd size for NV21";
    case FOLVEX_ERROR_BUFFER_TOO_SHORT:
      return "buffer too short for the sizes and strides";
    case FOLVEX_ERROR_BAD_ROTATION:
      return "rotation not 0, 90 or 180";
    case FOLVEX_ERROR_MISALIGNED:
      return "misaligned pointer or stride";
    case FOLVEX_ERROR_OVERLAP:
      return "output overlaps an input";
    case FOLVEX_ERROR_NO_DISTRIBUTION:
      return "no distribution of this size in the workspace";
    case FOLVEX_ERROR_BAD_SETTING:
      return "capture setting out of range";
    case FOLVEX_ERROR_OUT_OF_MEMORY:
      return "out of memory";
  }
  return "unknown status";
}

// ---- Workspaces -------------------------------------------------------------

size_t folvex_workspace_size(void) { return sizeof(folvex_workspace); }
// With folvex_workspace_size, tells a caller what block folvex_workspace_init will accept, without
// exposing the struct.
size_t folvex_workspace_alignment(void) { return alignof(folvex_workspace); }

// After a failed allocation *workspace is null, which folvex_workspace_destroy accepts. The true
// flag is what later allows destroy to free the block.
folvex_status folvex_workspace_create(folvex_workspace** workspace) {
  if (workspace == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  void* memory = folvex::capi::allocateAligned(sizeof(folvex_workspace), alignof(folvex_workspace));
  if (memory == nullptr) {
    *workspace = nullptr;
    return FOLVEX_ERROR_OUT_OF_MEMORY;
  }
  *workspace = folvex::capi::prepareWorkspace(memory, true);
  return FOLVEX_OK;
}

// A workspace from folvex_workspace_init is left alone, as its memory is the caller's. An owned
// one was built by placement new, so its destructor is called explicitly before free.
void folvex_workspace_destroy(folvex_workspace* workspace) {
  if (workspace == nullptr || !workspace->owned) return;
  workspace->~folvex_workspace();
  free(workspace);
}

// The workspace lives inside the caller's block, which must outlast it. A block that is too short
// or misaligned is refused before anything is written, *workspace included.
folvex_status folvex_workspace_init(void* memory, size_t size, folvex_workspace** workspace) {
  if (memory == nullptr || workspace == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  if (size < sizeof(folvex_workspace)) return FOLVEX_ERROR_BUFFER_TOO_SHORT;
  // Works because alignments are powers of two: alignment - 1 has ones in just the address bits
  // that must be zero.
  if ((reinterpret_cast<uintptr_t>(memory) & (alignof(folvex_workspace) - 1)) != 0) return FOLVEX_ERROR_MISALIGNED;
  *workspace = folvex::capi::prepareWorkspace(memory, false);
  return FOLVEX_OK;
}

// ---- Sharpness --------------------------------------------------------------

folvex_status folvex_blur(folvex_workspace* workspace, const uint8_t* grey, int32_t stride, size_t length,
                          int32_t width, int32_t height, folvex_blur_result* result) {
  if (grey == nullptr || result == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  if (workspace == nullptr) return FOLVEX_ERROR_NULL_WORKSPACE;
  // Must come before checkPlane, which computes (rows - 1) * stride in unsigned arithmetic: a
  // height of 0 would turn rows - 1 into a huge number.
  FOLVEX_TRY(checkSizes(width, height));
  Extent plane;
  FOLVEX_TRY(checkPlane(grey, stride, length, width, height, &plane));
  folvex::BlurMeasures m;
  // The verdict works in the workspace's haar part and leaves the distribution and its recorded
  // size alone, so a blur call may come between a distribution and its signature.
  folvex::measureBlur(workspace->haar, grey, stride, width, height, &m);
  result->blurred = m.blurred ? 1 : 0;
  result->sharp_share = m.average;
  // Copies the per-quadrant figures from the internal struct, so its layout can change without
  // altering the C one.
  for (int i = 0; i < 4; ++i) {
    result->quadrant_share[i] = m.share[i];
    result->edge_count[i] = m.counts[i].edgeCount;
    result->sharp_edge_count[i] = m.counts[i].sharpEdgeCount;
  }
  return FOLVEX_OK;
}

// ---- Frame measures ---------------------------------------------------------

folvex_status folvex_statistics(const uint8_t* grey, int32_t stride, size_t length, int32_t width, int32_t height,
                                float values[FOLVEX_STATISTICS_COUNT]) {
  if (grey == nullptr || values == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  FOLVEX_TRY(checkSizes(width, height));
  Extent plane;
  FOLVEX_TRY(checkPlane(grey, stride, length, width, height, &plane));
  // Needs no workspace; the results go straight into the caller's array.
  folvex::computeImageStatistics(grey, stride, width, height, values);
  return FOLVEX_OK;
}

folvex_status folvex_bucket_distribution(folvex_workspace* workspace, const uint8_t* grey, int32_t stride,
                                         size_t length, int32_t width, int32_t height,
                                         int32_t counts[FOLVEX_BUCKET_COUNT]) {
  if (grey == nullptr || counts == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  if (workspace == nullptr) return FOLVEX_ERROR_NULL_WORKSPACE;
  FOLVEX_TRY(checkSizes(width, height));
  Extent plane;
  FOLVEX_TRY(checkPlane(grey, stride, length, width, height, &plane));
  folvex::computeBucketDistribution(workspace->scene, grey, stride, width, height, counts);
  // Recorded only after the distribution is done. A call refused by the checks above leaves the
  // earlier distribution and its size in place, still usable for a signature.
  workspace->distributionWidth = width;
  workspace->distributionHeight = height;
  return FOLVEX_OK;
}

// Depends on the size alone, so it can be asked before there is any frame.
folvex_status folvex_scene_crop(int32_t width, int32_t height, folvex_rect* crop) {
  if (crop == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  FOLVEX_TRY(checkSizes(width, height));
  const folvex::SceneCrop c = folvex::sceneCrop(width, height);
  *crop = {c.left, c.top, c.width, c.height};
  return FOLVEX_OK;
}

folvex_status folvex_signature(folvex_workspace* workspace, int32_t width, int32_t height,
                               int32_t signature[FOLVEX_SIGNATURE_LENGTH]) {
  if (signature == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  if (workspace == nullptr) return FOLVEX_ERROR_NULL_WORKSPACE;
  FOLVEX_TRY(checkSizes(width, height));
  // Only the size is compared, not the frame: the signature describes whichever frame was last
  // given to folvex_bucket_distribution in this workspace. After a 1280 x 720 distribution, asking
  // for 720 x 1280 is refused although the pixel count is the same.
  if (width != workspace->distributionWidth || height != workspace->distributionHeight) {
    return FOLVEX_ERROR_NO_DISTRIBUTION;
  }
  folvex::computeFrameSignature(workspace->scene, width, height, signature);
  return FOLVEX_OK;
}

// The arrays carry no lengths of their own, so both must hold at least count values. They are only
// read, and may be the same array.
folvex_status folvex_signature_distance(const int32_t* a, const int32_t* b, int32_t count, int32_t* distance) {
  if (a == nullptr || b == nullptr || distance == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  if (count < 1) return FOLVEX_ERROR_BAD_SIZE;
  *distance = folvex::signatureDistance(a, b, count);
  return FOLVEX_OK;
}

// ---- Derived images ---------------------------------------------------------

int32_t folvex_downsampled_size(int32_t size, int32_t factor) {
  // There is no status to return, so bad arguments give 0, which no caller can mistake for a
  // usable side.
  if (size < 1 || factor < 1) return 0;
  return folvex::downsampledSize(size, factor);
}

folvex_status folvex_downsample(const uint8_t* input, int32_t inputStride, size_t inputLength, int32_t width,
                                int32_t height, int32_t factor, uint8_t* output, int32_t outputStride,
                                size_t outputLength) {
  if (input == nullptr || output == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  FOLVEX_TRY(checkSizes(width, height));
  // Checked before the output size is worked out from it; a factor below 1 shares the status of a
  // bad size.
  if (factor < 1) return FOLVEX_ERROR_BAD_SIZE;
  const int32_t outWidth = folvex::downsampledSize(width, factor);
  const int32_t outHeight = folvex::downsampledSize(height, factor);
  Extent in, out;
  FOLVEX_TRY(checkPlane(input, inputStride, inputLength, width, height, &in));
  FOLVEX_TRY(checkPlane(output, outputStride, outputLength, outWidth, outHeight, &out));
  // In place means the same first byte and the same stride. The same pointer with another stride,
  // such as a tightly packed result over its own input, counts as an overlap and is refused.
  const bool inPlace = output == input && outputStride == inputStride;
  if (!inPlace && overlap(in, out)) return FOLVEX_ERROR_OVERLAP;
  folvex::downsampleImage({output, outWidth, outHeight, outputStride}, input, inputStride, width, height, factor);
  return FOLVEX_OK;
}

folvex_status folvex_edge_bitmap(const uint8_t* input, int32_t inputStride, size_t inputLength, int32_t width,
                                 int32_t height, uint8_t* output, int32_t outputStride, size_t outputLength) {
  if (input == nullptr || output == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  FOLVEX_TRY(checkSizes(width, height));
  Extent in, out;
  FOLVEX_TRY(checkPlane(input, inputStride, inputLength, width, height, &in));
  FOLVEX_TRY(checkPlane(output, outputStride, outputLength, width, height, &out));
  // The same in-place rule as in folvex_downsample; since the sizes match here, input and output
  // are then exactly the same plane.
  const bool inPlace = output == input && outputStride == inputStride;
  if (!inPlace && overlap(in, out)) return FOLVEX_ERROR_OVERLAP;
  folvex::computeEdgeBitmap(input, inputStride, output, outputStride, width, height);
  return FOLVEX_OK;
}

// ---- Colour conversion ------------------------------------------------------

folvex_status folvex_nv21_to_argb8888(const uint8_t* luma, int32_t lumaStride, size_t lumaLength,
                                      const uint8_t* chroma, int32_t chromaStride, size_t chromaLength,
                                      int32_t width, int32_t height, uint32_t* output, int32_t outputStride,
                                      size_t outputLength) {
  // The output needs rows of 4 * width bytes, with pointer and stride on 4-byte boundaries because
  // it is written as words.
  FOLVEX_TRY(checkFromNv21({luma, lumaStride, lumaLength}, {chroma, chromaStride, chromaLength}, width, height,
                           {output, outputStride, outputLength}, int64_t{width} * 4, height, true));
  // The cast changes only signedness, which C++ allows for access to the same integers. The stride
  // stays in bytes.
  folvex::nv21ToArgb8888({luma, lumaStride, chroma, chromaStride}, reinterpret_cast<int32_t*>(output), outputStride,
                         width, height);
  return FOLVEX_OK;
}

folvex_status folvex_nv21_to_argb8888_half(const uint8_t* luma, int32_t lumaStride, size_t lumaLength,
                                           const uint8_t* chroma, int32_t chromaStride, size_t chromaLength,
                                           int32_t width, int32_t height, uint32_t* output, int32_t outputStride,
                                           size_t outputLength) {
  // The output is checked at half size: for 1280 x 720, 360 rows of 640 * 4 = 2560 bytes. The
  // routine below still takes the full source size.
  FOLVEX_TRY(checkFromNv21({luma, lumaStride, lumaLength}, {chroma, chromaStride, chromaLength}, width, height,
                           {output, outputStride, outputLength}, int64_t{width / 2} * 4, height / 2, true));
  folvex::nv21ToArgb8888HalfSize({luma, lumaStride, chroma, chromaStride}, reinterpret_cast<int32_t*>(output),
                                 outputStride, width, height);
  return FOLVEX_OK;
}

folvex_status folvex_nv21_to_rgb565(const uint8_t* luma, int32_t lumaStride, size_t lumaLength,
                                    const uint8_t* chroma, int32_t chromaStride, size_t chromaLength, int32_t width,
                                    int32_t height, uint8_t* output, int32_t outputStride, size_t outputLength) {
  // The output is declared as bytes, two a pixel, so no alignment is asked of it.
  FOLVEX_TRY(checkFromNv21({luma, lumaStride, lumaLength}, {chroma, chromaStride, chromaLength}, width, height,
                           {output, outputStride, outputLength}, int64_t{width} * 2, height, false));
  folvex::nv21ToRgb565({luma, lumaStride, chroma, chromaStride}, output, outputStride, width, height);
  return FOLVEX_OK;
}

folvex_status folvex_argb8888_to_nv21(const uint32_t* input, int32_t inputStride, size_t inputLength, int32_t width,
                                      int32_t height, uint8_t* luma, int32_t lumaStride, size_t lumaLength,
                                      uint8_t* chroma, int32_t chromaStride, size_t chromaLength) {
  // Four bytes a pixel, read as words, so the input must be aligned; the NV21 planes need not be.
  FOLVEX_TRY(checkToNv21({input, inputStride, inputLength}, 4, width, height, {luma, lumaStride, lumaLength},
                         {chroma, chromaStride, chromaLength}, true));
  folvex::argb8888ToNv21(reinterpret_cast<const int32_t*>(input), inputStride, {luma, lumaStride, chroma, chromaStride},
                         width, height);
  return FOLVEX_OK;
}

folvex_status folvex_rgb565_to_nv21(const uint8_t* input, int32_t inputStride, size_t inputLength, int32_t width,
                                    int32_t height, uint8_t* luma, int32_t lumaStride, size_t lumaLength,
                                    uint8_t* chroma, int32_t chromaStride, size_t chromaLength) {
  // Rows of 2 * width bytes, with no alignment asked of the byte input.
  FOLVEX_TRY(checkToNv21({input, inputStride, inputLength}, 2, width, height, {luma, lumaStride, lumaLength},
                         {chroma, chromaStride, chromaLength}, false));
  folvex::rgb565ToNv21(input, inputStride, {luma, lumaStride, chroma, chromaStride}, width, height);
  return FOLVEX_OK;
}

folvex_status folvex_rgba_to_nv21(const uint8_t* input, int32_t inputStride, size_t inputLength, int32_t width,
                                  int32_t height, uint8_t* luma, int32_t lumaStride, size_t lumaLength,
                                  uint8_t* chroma, int32_t chromaStride, size_t chromaLength) {
  // Bytes, not words: four a pixel with no alignment of their own.
  FOLVEX_TRY(checkToNv21({input, inputStride, inputLength}, 4, width, height, {luma, lumaStride, lumaLength},
                         {chroma, chromaStride, chromaLength}, false));
  // Takes the four channels as separate bytes in memory, where the ARGB call takes whole 32-bit
  // words, so the two are not interchangeable for the same buffer.
  folvex::rgbaToNv21(input, inputStride, {luma, lumaStride, chroma, chromaStride}, width, height);
  return FOLVEX_OK;
}

// ---- Frame geometry ---------------------------------------------------------

folvex_status folvex_nv21_mirror(uint8_t* luma, int32_t lumaStride, size_t lumaLength, uint8_t* chroma,
                                 int32_t chromaStride, size_t chromaLength, int32_t width, int32_t height) {
  if (luma == nullptr || chroma == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  FOLVEX_TRY(checkNv21Sizes(width, height));
  Extent y, vu;
  FOLVEX_TRY(checkNv21Planes({luma, lumaStride, lumaLength}, {chroma, chromaStride, chromaLength}, width, height, &y,
                             &vu));
  // The frame is changed in place, so its two planes are both read and written. If they shared
  // bytes, mirroring one would damage the other.
  if (overlap(y, vu)) return FOLVEX_ERROR_OVERLAP;
  folvex::mirrorNv21Frame(width, height, {luma, lumaStride, chroma, chromaStride});
  return FOLVEX_OK;
}

folvex_status folvex_nv21_rotate(int32_t rotation, const uint8_t* luma, int32_t lumaStride, size_t lumaLength,
                                 const uint8_t* chroma, int32_t chromaStride, size_t chromaLength, int32_t width,
                                 int32_t height, uint8_t* outputLuma, int32_t outputLumaStride,
                                 size_t outputLumaLength, uint8_t* outputChroma, int32_t outputChromaStride,
                                 size_t outputChromaLength) {
  if (luma == nullptr || chroma == nullptr || outputLuma == nullptr || outputChroma == nullptr) {
    return FOLVEX_ERROR_NULL_POINTER;
  }
  // Refused before the sizes are looked at, because the output size below depends on the rotation.
  if (!folvex::isSupportedRotation(rotation)) return FOLVEX_ERROR_BAD_ROTATION;
  FOLVEX_TRY(checkNv21Sizes(width, height));
  // Only a quarter turn swaps the sides: 1280 x 720 at 90 becomes 720 x 1280, with 640 chroma rows
  // of 720 bytes. At 0 and 180 the output has the input's size.
  const bool quarter = rotation == 90;
  const int32_t outWidth = quarter ? height : width;
  const int32_t outHeight = quarter ? width : height;
  Extent y, vu, outY, outVu;
  FOLVEX_TRY(checkNv21Planes({luma, lumaStride, lumaLength}, {chroma, chromaStride, chromaLength}, width, height, &y,
                             &vu));
  FOLVEX_TRY(checkNv21Planes({outputLuma, outputLumaStride, outputLumaLength},
                             {outputChroma, outputChromaStride, outputChromaLength}, outWidth, outHeight, &outY,
                             &outVu));
  // Each output plane is held against both inputs and against the other output, so there is no
  // in-place rotation, not even at 0. The two inputs are not compared, as they are only read.
  if (overlap(outY, y) || overlap(outY, vu) || overlap(outVu, y) || overlap(outVu, vu) || overlap(outY, outVu)) {
    return FOLVEX_ERROR_OVERLAP;
  }
  folvex::rotateNv21Frame(rotation, width, height, {luma, lumaStride, chroma, chromaStride},
                          {outputLuma, outputLumaStride, outputChroma, outputChromaStride});
  return FOLVEX_OK;
}

// ---- CPU --------------------------------------------------------------------

int32_t folvex_cpu_family(void) { return zeltra_getCpuFamily(); }
uint64_t folvex_cpu_features(void) { return zeltra_getCpuFeatures(); }
// Like the other CPU queries, passes the internal answer on unchanged and needs no workspace.
int32_t folvex_cpu_count(void) { return zeltra_getCpuCount(); }

}  // extern "C"
