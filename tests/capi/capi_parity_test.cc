// The C interface against the native methods: on the frames and sizes of the
// native methods' tests, every job gives the native method's bytes, on dense
// planes and on padded ones (whose padding must neither change a result nor
// be written). CTest runs the suite once more with only the plain kernels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "folvex/folvex.h"
#include "jni/jni_test_util.h"
#include "support/fake_jni.h"
#include "support/padded_plane.h"
#include "capi/page_frames.h"

// Each test builds a frame for every size in a table, runs the job through the JNI entry point on
// FakeJni arrays, then through the C function, and compares the two outputs. These declarations
// let the tests call the entry points directly by FOLVEX_JNI_NAME. Padded inputs come from
// paddedRows, and padded outputs go to a PaddedOutput, or to a prepared plane compared whole, so
// rows and padding are both checked. The fixture shares one workspace among all calls of a test,
// and the signature call depends on the distribution call made just before it.
FOLVEX_DECLARE_JNI(jboolean, isBlurredNative, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(jfloatArray, computeImageStatisticsNative, jint, jint, jbyteArray);
FOLVEX_DECLARE_JNI(jintArray, getBucketDistributionNative, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(jintArray, computeSignatureNative, jbyteArray, jint, jint, jintArray);
FOLVEX_DECLARE_JNI(jint, diffSignatureNative, jintArray, jintArray);
FOLVEX_DECLARE_JNI(void, downsampleImageNative, jint, jint, jbyteArray, jint, jbyteArray);
FOLVEX_DECLARE_JNI(void, computeEdgeBitmap, jint, jint, jbyteArray, jbyteArray);
FOLVEX_DECLARE_JNI(void, convertYUV420SPToARGB8888, jbyteArray, jintArray, jint, jint, jboolean);
FOLVEX_DECLARE_JNI(void, convertYUV420SPToRGB565, jbyteArray, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(void, convertARGB8888ToYUV420SP, jintArray, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(void, convertRGB565ToYUV420SP, jbyteArray, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(void, mirrorX, jint, jint, jbyteArray);
FOLVEX_DECLARE_JNI(void, rotateYuvFrame, jint, jint, jint, jbyteArray, jbyteArray);

namespace folvex {
namespace {

using testing::FakeJni;
using testing::PaddedOutput;
using testing::paddedRows;
using testing::noiseBytes;
using testing::pageFrame;

// Differs from kOutputPad, so input padding copied into an output's padding shows up as damage
// there instead of passing unnoticed.
constexpr uint8_t kInputPad = 0xa5;
constexpr uint8_t kOutputPad = 0x5a;
// Padding added to each row of a padded plane, in bytes: odd, so rows start
// at every alignment.
constexpr int32_t kPad = 13;

// A size in pixels. For NV21 the chroma plane has the same width in bytes and half the rows.
struct Size {
  int32_t width, height;
};

// A dense NV21 frame: a page as luma, noise as chroma.
std::vector<uint8_t> nv21Frame(int32_t width, int32_t height, uint32_t seed) {
  // The luma plane comes first, width * height bytes; the chroma is appended to it.
  std::vector<uint8_t> frame = pageFrame(width, height, seed);
  // Interleaved chroma takes width bytes per row and height / 2 rows: a 4 x 2 frame has 8 luma
  // bytes and 4 chroma bytes, 12 in all. An odd height would lose its last chroma row to the
  // integer division, so the NV21 tests use even sizes.
  const std::vector<uint8_t> chroma = noiseBytes(static_cast<size_t>(width) * static_cast<size_t>(height / 2), seed + 1);
  frame.insert(frame.end(), chroma.begin(), chroma.end());
  return frame;
}

// Points into the vector just past the luma, so it holds only while the frame lives and is not
// resized.
const uint8_t* chromaOf(const std::vector<uint8_t>& frame, Size s) {
  return frame.data() + static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
}

// A dense frame's two planes, padded.
struct PaddedNv21 {
  // The planes get different strides, so a function that used one stride for both would read wrong
  // rows. For width 2 the luma stride is 15 and the chroma stride 29, both odd for the even widths
  // used here.
  PaddedNv21(const std::vector<uint8_t>& frame, Size s)
      : lumaStride(s.width + kPad),
        chromaStride(s.width + 2 * kPad + 1),
        luma(paddedRows(frame.data(), s.width, s.height, lumaStride, kInputPad)),
        chroma(paddedRows(chromaOf(frame, s), s.width, s.height / 2, chromaStride, kInputPad)) {}
  // Must stay declared before the vectors: members are initialised in declaration order, and the
  // vectors' initialisers read these strides.
  int32_t lumaStride, chromaStride;
  std::vector<uint8_t> luma, chroma;
};

// An output NV21 frame as two padded planes.
struct PaddedNv21Output {
  // The strides again differ between the planes, width + 13 and width + 3, and the padding is
  // pre-filled so that intact() can tell whether it was written.
  explicit PaddedNv21Output(Size s)
      : luma(s.width, s.height, s.width + kPad, kOutputPad), chroma(s.width, s.height / 2, s.width + 3, kOutputPad) {}
  PaddedOutput<uint8_t> luma, chroma;
  // Strips the padding and joins luma and chroma in the order of the native methods' single byte
  // array, so the result compares directly with theirs.
  std::vector<uint8_t> dense() const {
    std::vector<uint8_t> frame = luma.rows();
    const std::vector<uint8_t> vu = chroma.rows();
    frame.insert(frame.end(), vu.begin(), vu.end());
    return frame;
  }
  // Both planes count: a stray write past a chroma row fails the check even if the luma is
  // untouched.
  bool intact() const { return luma.paddingIntact() && chroma.paddingIntact(); }
};

// Bytes a padded output plane declares: its rows, the last one unpadded.
template <typename T>
size_t lengthOf(const PaddedOutput<T>& out, int32_t rowBytes, int32_t rows) {
  // Four bytes per row, a stride of 17 and 2 rows give 17 + 4 = 21, not 34, so a function that
  // insisted on a full last row would refuse the plane. The row length is in bytes, not elements,
  // and there must be at least one row: with none, rows - 1 would wrap to a huge size_t.
  return static_cast<size_t>(rows - 1) * static_cast<size_t>(out.strideBytes()) + static_cast<size_t>(rowBytes);
}

template <typename T>
size_t bytesOf(const std::vector<T>& v) {
  // The C functions take lengths in bytes: four 32-bit pixels give 16.
  return v.size() * sizeof(T);
}

// Every call of a test uses the same workspace while the sizes grow and shrink, so a result that
// leaned on what a larger or earlier frame left behind would differ from the native one.
class CapiParity : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without a workspace.
  void SetUp() override { ASSERT_EQ(folvex_workspace_create(&workspace_), FOLVEX_OK); }
  void TearDown() override { folvex_workspace_destroy(workspace_); }
  folvex_workspace* workspace_ = nullptr;
  // Owns the arrays passed to the native methods. They stay readable by handle after the call,
  // which is how the tests fetch outputs.
  FakeJni jvm_;
};

// The sizes of the grey jobs' native tests, and a camera frame's.
const Size kGreySizes[] = {{256, 256}, {300, 260}, {320, 256}, {1, 5000}, {64, 48},  {3, 3},
                           {17, 33},   {480, 480}, {481, 2},   {999, 3},  {1280, 720}};
// NV21 sizes: even, down to the smallest block.
const Size kNv21Sizes[] = {{2, 2}, {4, 2}, {6, 4}, {16, 16}, {34, 18}, {64, 48}, {98, 66}, {320, 240}};

// Runs each size with a drawn page and with a flat frame, so the verdict is compared both with and
// without edges in the picture.
TEST_F(CapiParity, BlurVerdict) {
  for (const Size s : kGreySizes) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    for (const bool sharp : {true, false}) {
      std::vector<uint8_t> frame = pageFrame(s.width, s.height, 7);
      // One constant grey leaves no edge anywhere in the frame.
      if (!sharp) std::fill(frame.begin(), frame.end(), uint8_t{90});
      const bool jni = FOLVEX_JNI_NAME(isBlurredNative)(jvm_.env(), nullptr, jvm_.newBytes("data", frame), s.width,
                                                         s.height) != JNI_FALSE;
      folvex_blur_result dense, padded;
      ASSERT_EQ(folvex_blur(workspace_, frame.data(), s.width, frame.size(), s.width, s.height, &dense), FOLVEX_OK);
      const std::vector<uint8_t> plane = paddedRows(frame, s.width, s.height, s.width + kPad, kInputPad);
      ASSERT_EQ(folvex_blur(workspace_, plane.data(), s.width + kPad, plane.size(), s.width, s.height, &padded),
                FOLVEX_OK);
      EXPECT_EQ(dense.blurred, jni ? 1 : 0);
      // Compares the whole result, so the shares and edge counts must agree as well as the
      // verdict; a padding byte read as a pixel could change a count without turning the verdict.
      EXPECT_EQ(std::memcmp(&dense, &padded, sizeof dense), 0);
      // The average is the one the verdict compares.
      EXPECT_EQ(dense.blurred, dense.sharp_share < 0.05f ? 1 : 0);
    }
  }
  // The page frames at camera size are sharp: the shares are not all zero.
  std::vector<uint8_t> frame = pageFrame(1280, 720, 7);
  folvex_blur_result r;
  ASSERT_EQ(folvex_blur(workspace_, frame.data(), 1280, frame.size(), 1280, 720, &r), FOLVEX_OK);
  EXPECT_EQ(r.blurred, 0);
  EXPECT_GT(r.edge_count[0], 0);
}

// The floats are compared as bytes because NaN is unequal to itself: a comparison by value would
// fail on identical results wherever a statistic is NaN.
TEST_F(CapiParity, Statistics) {
  for (const Size s : kGreySizes) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    const std::vector<uint8_t> frame = pageFrame(s.width, s.height, 3);
    const std::vector<float> jni = jvm_.floats(FOLVEX_JNI_NAME(computeImageStatisticsNative)(
        jvm_.env(), nullptr, s.width, s.height, jvm_.newBytes("data", frame)));
    // Fatal, since the memcmp calls below read eight floats from this vector.
    ASSERT_EQ(jni.size(), 8u);
    float dense[8], padded[8];
    ASSERT_EQ(folvex_statistics(frame.data(), s.width, frame.size(), s.width, s.height, dense), FOLVEX_OK);
    const std::vector<uint8_t> plane = paddedRows(frame, s.width, s.height, s.width + kPad, kInputPad);
    ASSERT_EQ(folvex_statistics(plane.data(), s.width + kPad, plane.size(), s.width, s.height, padded), FOLVEX_OK);
    // Bit for bit, NaN included.
    EXPECT_EQ(std::memcmp(dense, jni.data(), sizeof dense), 0);
    EXPECT_EQ(std::memcmp(padded, jni.data(), sizeof padded), 0);
  }
}

// Checks three linked jobs: the counts, the signature derived after them, and the distance between
// the signatures of neighbouring sizes in the table.
TEST_F(CapiParity, DistributionSignatureAndDistance) {
  std::vector<int32_t> previous;
  for (const Size s : kGreySizes) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    const std::vector<uint8_t> frame = pageFrame(s.width, s.height, 11);
    const std::vector<int32_t> jniCounts = jvm_.ints(FOLVEX_JNI_NAME(getBucketDistributionNative)(
        jvm_.env(), nullptr, jvm_.newBytes("data", frame), s.width, s.height));
    // The native method gets the frame itself and a null array in place of the counts, so its
    // result does not depend on the distribution call above.
    const std::vector<int32_t> jniSignature = jvm_.ints(FOLVEX_JNI_NAME(computeSignatureNative)(
        jvm_.env(), nullptr, jvm_.newBytes("data", frame), s.width, s.height, nullptr));
    const std::vector<uint8_t> plane = paddedRows(frame, s.width, s.height, s.width + kPad, kInputPad);
    // One description of a plane, so the dense and the padded input go through the same checks.
    struct Layout {
      const uint8_t* pixels;
      int32_t stride;
      size_t length;
    };
    for (const Layout& l : {Layout{frame.data(), s.width, frame.size()},
                            Layout{plane.data(), s.width + kPad, plane.size()}}) {
      std::vector<int32_t> counts(FOLVEX_BUCKET_COUNT), signature(FOLVEX_SIGNATURE_LENGTH);
      ASSERT_EQ(folvex_bucket_distribution(workspace_, l.pixels, l.stride, l.length, s.width, s.height,
                                           counts.data()),
                FOLVEX_OK);
      // This call gets no pixels, only the workspace and the size, so it works from what
      // folvex_bucket_distribution left there. It must directly follow that call for the same
      // frame; another frame's distribution in between would change the signature.
      ASSERT_EQ(folvex_signature(workspace_, s.width, s.height, signature.data()), FOLVEX_OK);
      EXPECT_EQ(counts, jniCounts);
      EXPECT_EQ(signature, jniSignature);
    }
    // The first size has nothing before it, so the 11 sizes give 10 distances. Signatures have the
    // same length whatever the frame size, which is why those of different sizes can be compared.
    if (!previous.empty()) {
      int32_t distance = -1;
      ASSERT_EQ(folvex_signature_distance(previous.data(), jniSignature.data(), FOLVEX_SIGNATURE_LENGTH, &distance),
                FOLVEX_OK);
      EXPECT_EQ(distance, FOLVEX_JNI_NAME(diffSignatureNative)(jvm_.env(), nullptr, jvm_.newInts("a", previous),
                                                               jvm_.newInts("b", jniSignature)));
    }
    // Replaced only after the comparison; done earlier, each signature would be measured against
    // itself.
    previous = jniSignature;
  }
}

// Every size is reduced by every factor, including odd ones and ones larger than a side, such as 3
// x 3 by 8.
TEST_F(CapiParity, Downsample) {
  for (const Size s : kGreySizes) {
    for (const int32_t factor : {1, 2, 3, 4, 5, 8}) {
      SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height << " / " << factor);
      const std::vector<uint8_t> frame = pageFrame(s.width, s.height, 5);
      // The library's own size function supplies the output size, so the rounding of, say, 481 / 2
      // is not repeated here. The native output array is allocated from the same numbers.
      const int32_t ow = folvex_downsampled_size(s.width, factor), oh = folvex_downsampled_size(s.height, factor);
      jbyteArray out = jvm_.newBytes("output", std::vector<uint8_t>(static_cast<size_t>(ow) * oh, 0));
      FOLVEX_JNI_NAME(downsampleImageNative)(jvm_.env(), nullptr, s.width, s.height, jvm_.newBytes("input", frame),
                                             factor, out);
      // Filled with 1 while the native output starts at 0, so a pixel that neither side writes
      // shows up as a difference.
      std::vector<uint8_t> dense(static_cast<size_t>(ow) * oh, 1);
      ASSERT_EQ(folvex_downsample(frame.data(), s.width, frame.size(), s.width, s.height, factor, dense.data(), ow,
                                  dense.size()),
                FOLVEX_OK);
      EXPECT_EQ(dense, jvm_.bytes(out));
      const std::vector<uint8_t> plane = paddedRows(frame, s.width, s.height, s.width + kPad, kInputPad);
      PaddedOutput<uint8_t> padded(ow, oh, ow + kPad, kOutputPad);
      ASSERT_EQ(folvex_downsample(plane.data(), s.width + kPad, plane.size(), s.width, s.height, factor,
                                  padded.data(), padded.strideBytes(), lengthOf(padded, ow, oh)),
                FOLVEX_OK);
      // The dense result already matched the native one, so equality with it ties the padded run
      // to the native bytes too.
      EXPECT_EQ(padded.rows(), dense);
      EXPECT_TRUE(padded.paddingIntact());
    }
  }
}

TEST_F(CapiParity, EdgeBitmap) {
  for (const Size s : kGreySizes) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    const std::vector<uint8_t> frame = pageFrame(s.width, s.height, 9);
    // The border is not written: both outputs start from the same bytes.
    const std::vector<uint8_t> start = noiseBytes(frame.size(), 2);
    jbyteArray out = jvm_.newBytes("output", start);
    FOLVEX_JNI_NAME(computeEdgeBitmap)(jvm_.env(), nullptr, s.width, s.height, jvm_.newBytes("input", frame), out);
    std::vector<uint8_t> dense = start;
    ASSERT_EQ(folvex_edge_bitmap(frame.data(), s.width, frame.size(), s.width, s.height, dense.data(), s.width,
                                 dense.size()),
              FOLVEX_OK);
    EXPECT_EQ(dense, jvm_.bytes(out));
    const std::vector<uint8_t> plane = paddedRows(frame, s.width, s.height, s.width + kPad, kInputPad);
    // The output plane needs known contents in its rows as well as in its padding, so it is built
    // from the starting bytes. Its stride differs from the input's, width + 1 against width + 13,
    // which catches a function that steps both planes by one stride.
    std::vector<uint8_t> outPlane = paddedRows(start, s.width, s.height, s.width + 1, kOutputPad);
    ASSERT_EQ(folvex_edge_bitmap(plane.data(), s.width + kPad, plane.size(), s.width, s.height, outPlane.data(),
                                 s.width + 1, outPlane.size()),
              FOLVEX_OK);
    // The whole plane is compared, so this one check covers the bitmap, the untouched border and
    // the padding.
    EXPECT_EQ(outPlane, paddedRows(dense, s.width, s.height, s.width + 1, kOutputPad));
  }
}

// Converts each frame to ARGB at full and at half size, then to RGB565.
TEST_F(CapiParity, Nv21ToRgb) {
  for (const Size s : kNv21Sizes) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    const std::vector<uint8_t> frame = nv21Frame(s.width, s.height, 21);
    const PaddedNv21 in(frame, s);
    for (const bool half : {false, true}) {
      // Half size halves both sides: 6 x 4 becomes 3 x 2. The input size passed to the conversion
      // stays the full one.
      const int32_t ow = half ? s.width / 2 : s.width, oh = half ? s.height / 2 : s.height;
      jintArray jniOut = jvm_.newInts("output", std::vector<int32_t>(static_cast<size_t>(ow) * oh, 0));
      FOLVEX_JNI_NAME(convertYUV420SPToARGB8888)(jvm_.env(), nullptr, jvm_.newBytes("input", frame), jniOut,
                                                 s.width, s.height, half ? JNI_TRUE : JNI_FALSE);
      const std::vector<int32_t> jni = jvm_.ints(jniOut);
      // Both functions take the same arguments, so the calls below serve either size.
      auto convert = half ? folvex_nv21_to_argb8888_half : folvex_nv21_to_argb8888;
      std::vector<uint32_t> dense(static_cast<size_t>(ow) * oh, 1);
      // Both input planes lie in one vector, each with its own length: width * height for luma and
      // half of that for chroma. The output stride is in bytes, four per pixel.
      ASSERT_EQ(convert(frame.data(), s.width, static_cast<size_t>(s.width) * s.height, chromaOf(frame, s),
                        s.width, static_cast<size_t>(s.width) * (s.height / 2), s.width, s.height, dense.data(),
                        ow * 4, bytesOf(dense)),
                FOLVEX_OK);
      // The native pixels are signed and these unsigned, so the bytes are compared rather than the
      // vectors.
      EXPECT_EQ(std::memcmp(dense.data(), jni.data(), bytesOf(dense)), 0);
      // The stride here is in pixels, and strideBytes() gives it in bytes. For 2 x 2 that is 5
      // pixels or 20 bytes, and lengthOf gives 20 + 8 = 28.
      PaddedOutput<uint32_t> padded(ow, oh, ow + 3, kOutputPad);
      ASSERT_EQ(convert(in.luma.data(), in.lumaStride, in.luma.size(), in.chroma.data(), in.chromaStride,
                        in.chroma.size(), s.width, s.height, padded.data(), padded.strideBytes(),
                        lengthOf(padded, ow * 4, oh)),
                FOLVEX_OK);
      EXPECT_EQ(padded.rows(), dense);
      EXPECT_TRUE(padded.paddingIntact());
    }
    jbyteArray jniOut = jvm_.newBytes("output", std::vector<uint8_t>(static_cast<size_t>(s.width) * s.height * 2));
    FOLVEX_JNI_NAME(convertYUV420SPToRGB565)(jvm_.env(), nullptr, jvm_.newBytes("input", frame), jniOut, s.width,
                                             s.height);
    // RGB565 is handled as bytes, two per pixel. The stride 2 * width + 13 is odd, so every second
    // row starts at an odd offset and the conversion must cope with unaligned 16-bit pixels.
    PaddedOutput<uint8_t> padded(2 * s.width, s.height, 2 * s.width + kPad, kOutputPad);
    ASSERT_EQ(folvex_nv21_to_rgb565(in.luma.data(), in.lumaStride, in.luma.size(), in.chroma.data(), in.chromaStride,
                                    in.chroma.size(), s.width, s.height, padded.data(), padded.strideBytes(),
                                    lengthOf(padded, 2 * s.width, s.height)),
              FOLVEX_OK);
    EXPECT_EQ(padded.rows(), jvm_.bytes(jniOut));
    EXPECT_TRUE(padded.paddingIntact());
  }
}

// Converts the same noise pixels from ARGB words and from RGBA bytes, which must give one result,
// and separate noise from RGB565.
TEST_F(CapiParity, RgbToNv21) {
  for (const Size s : kNv21Sizes) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    const size_t pixels = static_cast<size_t>(s.width) * s.height;
    const std::vector<uint8_t> rgb565 = noiseBytes(2 * pixels, 31);
    const std::vector<uint8_t> argbBytes = noiseBytes(4 * pixels, 37);
    std::vector<int32_t> argb(pixels);
    // Turns the noise into whole pixels, so the alpha byte is arbitrary too and must affect the C
    // function's output no differently than the native one's.
    std::memcpy(argb.data(), argbBytes.data(), argbBytes.size());

    // An NV21 frame takes one and a half bytes per pixel: 4 x 2 gives 8 * 3 / 2 = 12.
    jbyteArray fromArgb = jvm_.newBytes("output", std::vector<uint8_t>(pixels * 3 / 2));
    FOLVEX_JNI_NAME(convertARGB8888ToYUV420SP)(jvm_.env(), nullptr, jvm_.newInts("input", argb), fromArgb, s.width,
                                               s.height);
    jbyteArray fromRgb565 = jvm_.newBytes("output", std::vector<uint8_t>(pixels * 3 / 2));
    FOLVEX_JNI_NAME(convertRGB565ToYUV420SP)(jvm_.env(), nullptr, jvm_.newBytes("input", rgb565), fromRgb565, s.width,
                                             s.height);

    // ARGB rows padded by whole pixels (the stride stays a multiple of 4).
    const std::vector<int32_t> argbPlane = paddedRows(argb, s.width, s.height, s.width + 3, kInputPad);
    PaddedNv21Output out(s);
    // Reading int32_t values through a uint32_t pointer is allowed, as the types differ only in
    // sign. The stride is converted from pixels to bytes by the factor 4.
    ASSERT_EQ(folvex_argb8888_to_nv21(reinterpret_cast<const uint32_t*>(argbPlane.data()), (s.width + 3) * 4,
                                      bytesOf(argbPlane), s.width, s.height, out.luma.data(), out.luma.strideBytes(),
                                      lengthOf(out.luma, s.width, s.height), out.chroma.data(),
                                      out.chroma.strideBytes(), lengthOf(out.chroma, s.width, s.height / 2)),
              FOLVEX_OK);
    EXPECT_EQ(out.dense(), jvm_.bytes(fromArgb));
    EXPECT_TRUE(out.intact());

    const std::vector<uint8_t> rgbPlane = paddedRows(rgb565, 2 * s.width, s.height, 2 * s.width + kPad, kInputPad);
    // A fresh output for each conversion, so bytes left by the ARGB run cannot stand in for ones
    // this run failed to write.
    PaddedNv21Output out565(s);
    ASSERT_EQ(folvex_rgb565_to_nv21(rgbPlane.data(), 2 * s.width + kPad, rgbPlane.size(), s.width, s.height,
                                    out565.luma.data(), out565.luma.strideBytes(),
                                    lengthOf(out565.luma, s.width, s.height), out565.chroma.data(),
                                    out565.chroma.strideBytes(), lengthOf(out565.chroma, s.width, s.height / 2)),
              FOLVEX_OK);
    EXPECT_EQ(out565.dense(), jvm_.bytes(fromRgb565));
    EXPECT_TRUE(out565.intact());

    // The same colours as RGBA bytes (a canvas's order), rows at odd
    // addresses: the ARGB conversion's bytes.
    std::vector<uint8_t> rgba(4 * pixels);
    for (size_t i = 0; i < pixels; ++i) {
      // Unpacks by shifts, so the byte order of the machine does not matter: 0x80112233 becomes
      // the bytes 11, 22, 33, 80 in hex, that is red, green, blue, alpha.
      const uint32_t word = static_cast<uint32_t>(argb[i]);
      rgba[4 * i] = static_cast<uint8_t>(word >> 16);
      rgba[4 * i + 1] = static_cast<uint8_t>(word >> 8);
      rgba[4 * i + 2] = static_cast<uint8_t>(word);
      rgba[4 * i + 3] = static_cast<uint8_t>(word >> 24);
    }
    const std::vector<uint8_t> rgbaPlane = paddedRows(rgba, 4 * s.width, s.height, 4 * s.width + kPad, kInputPad);
    PaddedNv21Output outRgba(s);
    ASSERT_EQ(folvex_rgba_to_nv21(rgbaPlane.data(), 4 * s.width + kPad, rgbaPlane.size(), s.width, s.height,
                                  outRgba.luma.data(), outRgba.luma.strideBytes(),
                                  lengthOf(outRgba.luma, s.width, s.height), outRgba.chroma.data(),
                                  outRgba.chroma.strideBytes(), lengthOf(outRgba.chroma, s.width, s.height / 2)),
              FOLVEX_OK);
    // The expected bytes are those of the ARGB conversion, since both inputs hold the same
    // colours.
    EXPECT_EQ(outRgba.dense(), jvm_.bytes(fromArgb));
    EXPECT_TRUE(outRgba.intact());
  }
}

// The mirror works in place and the rotation writes to a separate frame, so their padding is
// checked in different ways.
TEST_F(CapiParity, MirrorAndRotate) {
  for (const Size s : kNv21Sizes) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    const std::vector<uint8_t> frame = nv21Frame(s.width, s.height, 41);

    jbyteArray mirrored = jvm_.newBytes("frame", frame);
    FOLVEX_JNI_NAME(mirrorX)(jvm_.env(), nullptr, s.width, s.height, mirrored);
    // Not const, because the mirror overwrites these planes.
    PaddedNv21 inPlace(frame, s);
    ASSERT_EQ(folvex_nv21_mirror(inPlace.luma.data(), inPlace.lumaStride, inPlace.luma.size(), inPlace.chroma.data(),
                                 inPlace.chromaStride, inPlace.chroma.size(), s.width, s.height),
              FOLVEX_OK);
    const std::vector<uint8_t> jniMirrored = jvm_.bytes(mirrored);
    // Splits the native frame where its luma ends, at width * height: for 4 x 2, bytes 0 to 7 are
    // luma and 8 to 11 chroma.
    const std::vector<uint8_t> expectLuma(jniMirrored.begin(), jniMirrored.begin() + s.width * s.height);
    const std::vector<uint8_t> expectChroma(jniMirrored.begin() + s.width * s.height, jniMirrored.end());
    // The expected plane is rebuilt with the input's stride and padding byte, so comparing whole
    // planes also shows that mirroring in place left the padding alone.
    EXPECT_EQ(inPlace.luma, paddedRows(expectLuma, s.width, s.height, inPlace.lumaStride, kInputPad));
    EXPECT_EQ(inPlace.chroma, paddedRows(expectChroma, s.width, s.height / 2, inPlace.chromaStride, kInputPad));

    // Padded again from the original frame, as the planes above are mirrored by now.
    const PaddedNv21 in(frame, s);
    for (const int32_t rotation : {0, 90, 180}) {
      SCOPED_TRACE(rotation);
      jbyteArray rotated = jvm_.newBytes("output", std::vector<uint8_t>(frame.size()));
      FOLVEX_JNI_NAME(rotateYuvFrame)(jvm_.env(), nullptr, rotation, s.width, s.height, jvm_.newBytes("input", frame),
                                      rotated);
      // A quarter turn swaps the sides: 34 x 18 becomes 18 x 34, with 17 chroma rows of 18 bytes.
      // The other two angles keep the size.
      const Size o = rotation == 90 ? Size{s.height, s.width} : s;
      PaddedNv21Output out(o);
      // The input is described by its own size and the output by the rotated one; using the input
      // size for the output lengths would be wrong at 90 degrees for every size that is not
      // square.
      ASSERT_EQ(folvex_nv21_rotate(rotation, in.luma.data(), in.lumaStride, in.luma.size(), in.chroma.data(),
                                   in.chromaStride, in.chroma.size(), s.width, s.height, out.luma.data(),
                                   out.luma.strideBytes(), lengthOf(out.luma, o.width, o.height), out.chroma.data(),
                                   out.chroma.strideBytes(), lengthOf(out.chroma, o.width, o.height / 2)),
                FOLVEX_OK);
      EXPECT_EQ(out.dense(), jvm_.bytes(rotated));
      EXPECT_TRUE(out.intact());
    }
  }
}

}  // namespace
}  // namespace folvex
