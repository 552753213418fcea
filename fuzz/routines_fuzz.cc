// The image routines alone on well-formed sizes and exact-size buffers (so
// ASan sees any access past them), and every vector path against its plain
// definition byte for byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cpu/vector_paths.h"
#include "derived/downsample.h"
#include "derived/downsample_kernels.h"
#include "derived/edge_bitmap.h"
#include "derived/edge_bitmap_kernels.h"
#include "measures/bucket_distribution.h"
#include "measures/frame_signature.h"
#include "measures/image_statistics.h"
#include "measures/image_statistics_kernels.h"
#include "measures/level_kernels.h"
#include "sharpness/blur_classification.h"
#include "sharpness/sharpness_kernels.h"
#include "support/kernel_sets.h"
#include "yuv/nv21_convert_kernels.h"
#include "yuv/yuv_utils.h"
#include "yuv/yuv_utils_kernels.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A wrong pixel inside a buffer is invisible to ASan, so the comparisons below abort by themselves
// to make libFuzzer keep the input.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Takes as many of the remaining input bytes as the image needs, so sizes and factors have to be
// drawn before it. The rest is filled with a ramp whose i >> 7 term breaks the period of 256: byte
// 0 would be 0 and byte 256 is 2, so rows of a 256-wide image still differ.
Bytes takeImage(FuzzedDataProvider& in, size_t length) {
  Bytes image = in.ConsumeBytes<uint8_t>(length);
  for (size_t i = image.size(); i < length; ++i) image.push_back(static_cast<uint8_t>(i * 131u + (i >> 7)));
  return image;
}

// The active kernel set, then every vector set this build has and this
// processor can run (the parity tests' list).
template <class Kernels>
std::vector<const Kernels*> kernelSets(const Kernels& active,
                                       const std::vector<folvex::testing::KernelSet<Kernels>>& vector) {
  // The list holds addresses, not copies, so the tables must outlive it. The active table may
  // appear a second time among the vector sets, which costs only time.
  std::vector<const Kernels*> sets = {&active};
  for (const folvex::testing::KernelSet<Kernels>& set : vector) {
    // Entries without a table are dropped here, so callers can use every pointer in the list
    // unchecked.
    if (set.table != nullptr) sets.push_back(set.table);
  }
  return sets;
}

// Pastes the family name onto each prefix: StatisticsKernels gives activeStatisticsKernels,
// neonStatisticsKernels, sse2StatisticsKernels and avx2StatisticsKernels. A family that lacks one
// of these functions has to call kernelSets itself with nullptr in that place, as the colour and
// sharpness checks do.
#define FOLVEX_KERNEL_SETS(name)                                                                          \
  kernelSets(folvex::active##name(),                                                                      \
             folvex::testing::vectorKernelSets<folvex::name>(FOLVEX_NEON_SET(folvex::neon##name),         \
                                                             FOLVEX_X86_SET(folvex::sse2##name),          \
                                                             FOLVEX_X86_SET(folvex::avx2##name)))

// Every statistics kernel set the build has, against the plain set, to the bit.
void statistics(FuzzedDataProvider& in) {
  // Sides start at 0, so empty frames are compared too. The image is dense, its stride equal to
  // its width, so its last pixel is the last byte of the buffer.
  const int32_t w = in.ConsumeIntegralInRange<int32_t>(0, 300), h = in.ConsumeIntegralInRange<int32_t>(0, 300);
  const Bytes image = takeImage(in, static_cast<size_t>(w) * h);
  float want[8];
  folvex::computeImageStatisticsWith(folvex::plainStatisticsKernels(), image.data(), w, w, h, want);
  for (const folvex::StatisticsKernels* k : FOLVEX_KERNEL_SETS(StatisticsKernels)) {
    float got[8];
    folvex::computeImageStatisticsWith(*k, image.data(), w, w, h, got);
    // Comparing bytes is stricter than comparing floats: 0 and -0 count as different, while a NaN
    // matches a NaN of the same bits.
    if (std::memcmp(got, want, sizeof want) != 0) fail("a statistics kernel set differs from the plain one");
  }
}

// Every scene-measure kernel set the build has, against the plain set: the
// plane and counts of a crop anywhere in a frame, and the signature counts
// of that plane.
void levelKernels(FuzzedDataProvider& in) {
  // Both sides are at least 1 because the ranges for the crop's corner below end at w - 1 and h -
  // 1.
  const int32_t w = in.ConsumeIntegralInRange<int32_t>(1, 600), h = in.ConsumeIntegralInRange<int32_t>(1, 80);
  const int32_t left = in.ConsumeIntegralInRange<int32_t>(0, w - 1), top = in.ConsumeIntegralInRange<int32_t>(0, h - 1);
  // Drawn after the corner so that the crop stays inside the frame: with w = 600 and left = 590,
  // the width is 1 to 10.
  const int32_t cw = in.ConsumeIntegralInRange<int32_t>(1, w - left), ch = in.ConsumeIntegralInRange<int32_t>(1, h - top);
  const Bytes frame = takeImage(in, static_cast<size_t>(w) * h);
  Bytes plane(static_cast<size_t>(cw) * ch);
  int32_t counts[16], histogram[32];
  folvex::plainLevelKernels().quantizeCount(frame.data(), w, left, top, cw, ch, plane.data(), counts);
  // Interior counts are taken only when the crop has at least 3 columns and 3 rows. For smaller
  // crops the histogram stays unset, so the comparison in the loop must keep the same condition.
  if (cw >= 3 && ch >= 3) folvex::plainLevelKernels().countInterior(plane.data(), cw, ch, histogram);
  for (const folvex::LevelKernels* k : FOLVEX_KERNEL_SETS(LevelKernels)) {
    Bytes p(plane.size());
    int32_t c[16], hist[32];
    k->quantizeCount(frame.data(), w, left, top, cw, ch, p.data(), c);
    if (p != plane || std::memcmp(c, counts, sizeof c) != 0) fail("a quantising kernel differs from the plain one");
    if (cw >= 3 && ch >= 3) {
      // Reads the plain set's plane, which was just shown to equal this set's own, so a difference
      // here comes from the counting alone.
      k->countInterior(plane.data(), cw, ch, hist);
      if (std::memcmp(hist, histogram, sizeof hist) != 0) fail("a signature kernel differs from the plain one");
    }
  }
}

// Every downsampling set against the plain loop, partial blocks included.
void downsample(FuzzedDataProvider& in) {
  const int32_t w = in.ConsumeIntegralInRange<int32_t>(1, 300), h = in.ConsumeIntegralInRange<int32_t>(1, 200);
  // The factor may exceed a side, for example 12 on a width of 5, so frames smaller than one block
  // are covered as well.
  const int32_t factor = in.ConsumeIntegralInRange<int32_t>(1, 12);
  const Bytes image = takeImage(in, static_cast<size_t>(w) * h);
  const int32_t ow = folvex::downsampledSize(w, factor), oh = folvex::downsampledSize(h, factor);
  Bytes plain(static_cast<size_t>(ow) * oh);
  // The reference is a separate function rather than a kernel table, so the active set is checked
  // against it even when no vector set can run.
  folvex::downsampleImagePlain(folvex::denseByteImageView(plain.data(), ow, oh), image.data(), w, w, h, factor);
  for (const folvex::DownsampleKernels* k : FOLVEX_KERNEL_SETS(DownsampleKernels)) {
    Bytes out(plain.size());
    folvex::downsampleImageWith(*k, folvex::denseByteImageView(out.data(), ow, oh), image.data(), w, w, h, factor);
    if (out != plain) fail("a downsampling kernel set differs from the plain loop");
  }
}

// Every edge bitmap set against the plain loops.
void edges(FuzzedDataProvider& in) {
  const int32_t w = in.ConsumeIntegralInRange<int32_t>(0, 300), h = in.ConsumeIntegralInRange<int32_t>(0, 200);
  const Bytes image = takeImage(in, static_cast<size_t>(w) * h);
  // The output starts as noise instead of zeros, and every run starts from the same noise. A pixel
  // that one path writes and another leaves alone then shows as a difference, where a zeroed
  // buffer could hide it.
  const Bytes start = takeImage(in, image.size());
  Bytes plain = start;
  folvex::computeEdgeBitmapPlain(image.data(), w, plain.data(), w, w, h);
  for (const folvex::EdgeBitmapKernels* k : FOLVEX_KERNEL_SETS(EdgeBitmapKernels)) {
    // A fresh copy for each set; reusing the last output would let a set that writes too little
    // pass on its predecessor's pixels.
    Bytes out = start;
    folvex::computeEdgeBitmapWith(*k, image.data(), w, out.data(), w, w, h);
    if (out != plain) fail("an edge bitmap kernel set differs from the plain loops");
  }
}

// The colour routines through every kernel table the build has, against
// the plain table.
struct Converted {
  // Collects the outputs of all five conversions so that a single comparison covers them.
  std::vector<int32_t> argb, half;
  Bytes rgb565, fromArgb, fromRgb565;
  // The defaulted comparison goes through every member, so an output added to the struct is
  // checked without further code.
  bool operator==(const Converted&) const = default;
};

// Runs the five conversions with one table on the same inputs. For a 4 x 2 frame, the area is 8: 8
// ARGB pixels, 2 at half size, 16 bytes of RGB565 and 12 bytes for each NV21 frame. The quarter
// and the 3/2 are exact only because the caller passes even sides.
Converted convert(const folvex::ColourKernels& k, const Bytes& frame, const std::vector<int32_t>& argbIn,
                  const Bytes& rgb565In, int32_t w, int32_t h) {
  const size_t area = static_cast<size_t>(w) * h;
  Converted c{std::vector<int32_t>(area), std::vector<int32_t>(area / 4), Bytes(area * 2), Bytes(area * 3 / 2),
              Bytes(area * 3 / 2)};
  const folvex::Nv21Planes planes = folvex::denseNv21(frame.data(), w, h);
  // Strides are in bytes although the pixels sit in int32_t vectors, hence w * 4 here and w / 2 *
  // 4 for the half size.
  folvex::nv21ToArgb8888With(k, planes, c.argb.data(), w * 4, w, h);
  folvex::nv21ToArgb8888HalfSizeWith(k, planes, c.half.data(), w / 2 * 4, w, h);
  folvex::nv21ToRgb565With(k, planes, c.rgb565.data(), w * 2, w, h);
  folvex::argb8888ToNv21With(k, argbIn.data(), w * 4, folvex::denseNv21(c.fromArgb.data(), w, h), w, h);
  folvex::rgb565ToNv21With(k, rgb565In.data(), w * 2, folvex::denseNv21(c.fromRgb565.data(), w, h), w, h);
  return c;
}

void conversions(FuzzedDataProvider& in) {
  const int32_t w = 2 * in.ConsumeIntegralInRange<int32_t>(0, 150), h = 2 * in.ConsumeIntegralInRange<int32_t>(0, 100);
  const size_t area = static_cast<size_t>(w) * h;
  const Bytes frame = takeImage(in, area * 3 / 2);
  // One block of bytes feeds both packed formats: ARGB takes all of it and RGB565 the first half.
  const Bytes pixelBytes = takeImage(in, area * 4);
  std::vector<int32_t> argb(area);
  // An empty vector may give a null data(), which memcpy must not receive even for a length of 0.
  if (area > 0) std::memcpy(argb.data(), pixelBytes.data(), area * 4);
  const Bytes rgb565(pixelBytes.begin(), pixelBytes.begin() + static_cast<ptrdiff_t>(area * 2));
  // No SSE2 colour kernels.
  const auto tables = kernelSets(folvex::activeColourKernels(), folvex::testing::vectorKernelSets<folvex::ColourKernels>(
                                                                  FOLVEX_NEON_SET(folvex::neonColourKernels), nullptr,
                                                                  FOLVEX_X86_SET(folvex::avx2ColourKernels)));
  const Converted plain = convert(folvex::plainColourKernels(), frame, argb, rgb565, w, h);
  for (const folvex::ColourKernels* k : tables) {
    if (!(convert(*k, frame, argb, rgb565, w, h) == plain)) fail("a colour kernel table differs from the plain one");
  }
}

// Every geometry kernel set the build has, against the plain set.
void geometryKernels(FuzzedDataProvider& in) {
  using folvex::GeometryKernels;
  // Even sides of at least 2, so the frame has a whole number of 2 x 2 chroma blocks and is never
  // empty.
  const int32_t w = 2 * in.ConsumeIntegralInRange<int32_t>(1, 120), h = 2 * in.ConsumeIntegralInRange<int32_t>(1, 80);
  const size_t bytes = static_cast<size_t>(w) * h * 3 / 2;
  const Bytes frame = takeImage(in, bytes);
  const GeometryKernels& plain = folvex::plainGeometryKernels();
  // The mirror works in place and so starts from a copy of the frame; the rotations read the frame
  // and write buffers of their own.
  Bytes mirrored = frame, turned90(bytes), turned180(bytes);
  const folvex::Nv21Planes source = folvex::denseNv21(frame.data(), w, h);
  // Lays out a buffer's planes for the turned frame. It takes the sides of the source, not of the
  // result, so callers need not swap them for 90.
  const auto out = [&](Bytes& turned, int32_t rotation) { return folvex::denseTurnedNv21(turned.data(), rotation, w, h); };
  folvex::mirrorNv21FrameWith(plain, w, h, folvex::denseNv21(mirrored.data(), w, h));
  folvex::rotateNv21FrameWith(plain, 90, w, h, source, out(turned90, 90));
  folvex::rotateNv21FrameWith(plain, 180, w, h, source, out(turned180, 180));
  for (const GeometryKernels* k : FOLVEX_KERNEL_SETS(GeometryKernels)) {
    Bytes m = frame, r0(bytes), r90(bytes), r180(bytes);
    folvex::rotateNv21FrameWith(*k, 0, w, h, source, out(r0, 0));
    // Rotation 0 is held against the input itself, so here no plain result is needed as reference.
    if (r0 != frame) fail("a geometry kernel set's rotation 0 is not a copy");
    folvex::mirrorNv21FrameWith(*k, w, h, folvex::denseNv21(m.data(), w, h));
    folvex::rotateNv21FrameWith(*k, 90, w, h, source, out(r90, 90));
    folvex::rotateNv21FrameWith(*k, 180, w, h, source, out(r180, 180));
    if (m != mirrored || r90 != turned90 || r180 != turned180) fail("a geometry kernel set differs from the plain one");
  }
}

// Every sharpness kernel set the build has against the plain set: the plane
// of the window's first quadrant and the whole verdict.
void sharpnessKernels(const Bytes& frame, int32_t w, int32_t h, const folvex::BlurMeasures& measures) {
  // No AVX2 sharpness kernels.
  const auto sets = kernelSets(folvex::activeSharpnessKernels(),
                               folvex::testing::vectorKernelSets<folvex::SharpnessKernels>(
                                   FOLVEX_NEON_SET(folvex::neonSharpnessKernels),
                                   FOLVEX_X86_SET(folvex::sse2SharpnessKernels), nullptr));
  // Both workspaces are kept from run to run and still hold planes of earlier, perhaps larger,
  // frames. They must be separate, since the plain plane in the first is compared with every set
  // in turn.
  static const auto want = std::make_unique<folvex::HaarWorkspace>();
  static const auto got = std::make_unique<folvex::HaarWorkspace>();
  const folvex::BlurWindow window = folvex::blurWindowFor(w, h);
  const size_t used = static_cast<size_t>(window.qw) * window.qh;
  folvex::plainSharpnessKernels().haarDecompose(*want, frame.data(), w, window.x0, window.y0, window.qw, window.qh);
  for (const folvex::SharpnessKernels* set : sets) {
    set->haarDecompose(*got, frame.data(), w, window.x0, window.y0, window.qw, window.qh);
    // Only the qw * qh values of this window are compared; what lies beyond them may be left over
    // from another run.
    if (!std::equal(want->waveletPlane, want->waveletPlane + used, got->waveletPlane)) {
      fail("a sharpness kernel set's plane differs from the plain one");
    }
    folvex::BlurMeasures other{};
    // Gets the same workspace as the decomposition above, so the plane has to be compared before
    // this call.
    folvex::measureBlurWith(*set, *got, frame.data(), w, w, h, &other);
    for (int q = 0; q < 4; ++q) {
      if (other.counts[q].edgeCount != measures.counts[q].edgeCount ||
          other.counts[q].sharpEdgeCount != measures.counts[q].sharpEdgeCount) {
        fail("a sharpness kernel set's counts differ from the plain one");
      }
    }
  }
}

void sharpnessAndSignature(FuzzedDataProvider& in) {
  const int32_t w = in.ConsumeIntegralInRange<int32_t>(0, 600), h = in.ConsumeIntegralInRange<int32_t>(0, 520);
  const Bytes frame = takeImage(in, static_cast<size_t>(w) * h);
  static const auto haar = std::make_unique<folvex::HaarWorkspace>();
  static const auto scene = std::make_unique<folvex::SceneWorkspace>();
  folvex::BlurMeasures measures{};
  // The plain set's measures serve as the reference that sharpnessKernels compares every other set
  // with.
  folvex::measureBlurWith(folvex::plainSharpnessKernels(), *haar, frame.data(), w, w, h, &measures);
  sharpnessKernels(frame, w, h, measures);
  int32_t counts[folvex::kBucketCount];
  folvex::computeBucketDistribution(*scene, frame.data(), w, w, h, counts);
  int32_t signature[folvex::kSignatureLength];
  // Receives the workspace and the sizes but no frame, so the distribution must have run just
  // before on the same workspace with the same w and h.
  folvex::computeFrameSignature(*scene, w, h, signature);
  int64_t total = 0;
  for (int32_t c : counts) total += c;
  const folvex::SceneCrop crop = folvex::sceneCrop(w, h);
  // Each pixel of the crop belongs to one bucket, so a crop of 100 x 80 must give counts that sum
  // to 8000.
  if (total != int64_t{crop.width} * crop.height) fail("bucket counts do not add up to the crop");
  int64_t interior = 0;
  for (int32_t k = 0; k < 32; ++k) interior += signature[k];
  // Entries 0 to 31 are the counts and entry 32 is their total, so a pixel lost or counted twice
  // breaks the equality.
  if (interior != signature[32]) fail("signature counts do not add up to the interior");
  if (folvex::signatureDistance(signature, signature, folvex::kSignatureLength) != 0) {
    fail("a signature is not at distance 0 from itself");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Value 4 has no case and goes to the conversions. An empty input draws 0 throughout and so runs
  // the statistics on a 0 x 0 frame. Renumbering the cases would send saved inputs to other
  // checks.
  switch (in.ConsumeIntegralInRange<int>(0, 6)) {
    case 5: geometryKernels(in); break;
    case 6: sharpnessAndSignature(in); break;
    case 0: statistics(in); break;
    case 1: levelKernels(in); break;
    case 2: downsample(in); break;
    case 3: edges(in); break;
    default: conversions(in); break;
  }
  return 0;
}
