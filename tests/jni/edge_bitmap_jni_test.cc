/*
 * Calls the JNI entry point for edge bitmaps against a fake JVM that records each JNI call, with
 * the log captured. Arguments fall into three groups: images with interior pixels are computed,
 * some sizes without any return silently, and bad sizes or arrays are refused with one error
 * record. In the last two groups, and when pinning fails, the output must keep its bytes and no
 * pin may stay open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jni/jni_test_util.h"
#include "support/fake_jni.h"
#include "support/log_capture.h"

FOLVEX_DECLARE_JNI(void, computeEdgeBitmap, jint, jint, jbyteArray, jbyteArray);

namespace folvex {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

TEST(ComputeEdgeBitmap, PinsComputesReleases) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  // The three interior strengths are 10, 5 and 100. With the largest being 100, each becomes
  // min(255, e * 1020 / 100), so 102, 51 and 255.
  const std::vector<uint8_t> pixels = {0, 20, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0};
  jbyteArray input = jvm.newBytes("input", pixels);
  // The 7s mark what the routine leaves alone: the border pixels must still hold them afterwards.
  jbyteArray output = jvm.newBytes("output", std::vector<uint8_t>(15, 7));
  FOLVEX_JNI_NAME(computeEdgeBitmap)(jvm.env(), nullptr, 5, 3, input, output);
  EXPECT_EQ(jvm.bytes(output), (std::vector<uint8_t>{7, 7, 7, 7, 7, 7, 102, 51, 255, 7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(jvm.bytes(input), pixels);
  // The output's length is read before the input's. Both reads come before the first pin, and the
  // input is released with JNI_ABORT because it was not changed.
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(output)", "GetArrayLength(input)",
                                       "GetByteArrayElements(input)", "GetByteArrayElements(output)",
                                       "ReleaseByteArrayElements(input, JNI_ABORT)",
                                       "ReleaseByteArrayElements(output, 0)"));
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(jvm.openPins(), 0);
}

// Sizes with nothing to compute pass silently and leave the output as it was.
TEST(ComputeEdgeBitmap, TooFewRowsOrColumnsChangeNothing) {
  // A pixel needs neighbours on all four sides, so a width or height below 3 has no interior. 0 x
  // 0 also passes silently, unlike the sizes below where just one side is 0.
  const int sizes[][2] = {{1, 4}, {2, 4}, {4, 1}, {4, 2}, {2, 2}, {0, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    testing::FakeJni jvm;
    testing::LogCapture log;
    // Both arrays get exactly width * height bytes, so the length checks cannot be what stops the
    // call.
    const size_t n = static_cast<size_t>(size[0]) * size[1];
    jbyteArray input = jvm.newBytes("input", std::vector<uint8_t>(n, 250));
    jbyteArray output = jvm.newBytes("output", std::vector<uint8_t>(n, 3));
    FOLVEX_JNI_NAME(computeEdgeBitmap)(jvm.env(), nullptr, size[0], size[1], input, output);
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(jvm.bytes(output), std::vector<uint8_t>(n, 3));
    EXPECT_EQ(jvm.openPins(), 0);
  }
}

TEST(ComputeEdgeBitmap, BadInputIsRejectedBeforePinning) {
  struct Case {
    const char* name;
    jint width, height;
    int inputLength, outputLength;  // -1: null
    const char* message;
  };
  // The output length must match width * height exactly, whereas the input is only refused for
  // being too short. For -3 x -3 the product is 9 and fits both arrays, so only a check of the
  // signs can refuse it. Each message carries its own prefix, since some begin with "jni:" and
  // others with the routine's name.
  const Case cases[] = {
      {"output one short", 4, 4, 16, 15, "jni: output array size not correct, received 15, wanted 16"},
      {"output too long", 3, 3, 9, 10, "jni: output array size not correct, received 10, wanted 9"},
      // The 32-bit product would be 0 and match the empty array.
      {"overflowing size", 65536, 65536, 0, 0, "jni: output array size not correct, received 0, wanted 4294967296"},
      {"width 0", 0, 5, 0, 0, "jni: width or height too small"},
      {"height 0", 7, 0, 0, 0, "jni: width or height too small"},
      // The size check comes before the small-size check.
      {"width 0, long output", 0, 5, 0, 3, "jni: output array size not correct, received 3, wanted 0"},
      {"null output", 3, 3, 9, -1, "computeEdgeBitmap: output array is null"},
      {"null input", 3, 3, -1, 9, "computeEdgeBitmap: input array is null"},
      {"short input", 3, 3, 8, 9, "computeEdgeBitmap: input array too short, received 8, wanted 9"},
      {"negative sizes", -3, -3, 9, 9, "computeEdgeBitmap: negative size, width -3, height -3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeJni jvm;
    testing::LogCapture log;
    // The 90s and 200s differ, so a copy of the input into the output would show in the last
    // check.
    jbyteArray input = c.inputLength < 0 ? nullptr : jvm.newBytes("input", std::vector<uint8_t>(c.inputLength, 90));
    jbyteArray output =
        c.outputLength < 0 ? nullptr : jvm.newBytes("output", std::vector<uint8_t>(c.outputLength, 200));
    FOLVEX_JNI_NAME(computeEdgeBitmap)(jvm.env(), nullptr, c.width, c.height, input, output);
    ASSERT_EQ(log.records().size(), 1u);
    // Priority 6 is Android's error level.
    EXPECT_EQ(log.records()[0].priority, 6);
    EXPECT_THAT(log.records()[0].message,
                MatchesRegex(std::string(R"(\[interstitial-jni\.cc:[0-9]+\]: )") + c.message));
    // Array lengths may be queried before the refusal, but neither array may be pinned. A case
    // refused without any JNI call passes as well.
    for (const std::string& call : jvm.calls()) EXPECT_THAT(call, MatchesRegex("GetArrayLength.*"));
    if (output != nullptr) {
      EXPECT_EQ(jvm.bytes(output), std::vector<uint8_t>(c.outputLength, 200));
    }
  }
}

TEST(ComputeEdgeBitmap, PinFailureIsLoggedAndNothingStaysPinned) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  // A constant image would give an interior strength of 0, so the 4 in the middle also shows that
  // nothing was computed into the output.
  jbyteArray input = jvm.newBytes("input", std::vector<uint8_t>(9, 1));
  jbyteArray output = jvm.newBytes("output", std::vector<uint8_t>(9, 4));
  jvm.failPins(1);
  FOLVEX_JNI_NAME(computeEdgeBitmap)(jvm.env(), nullptr, 3, 3, input, output);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_THAT(log.records()[0].message, MatchesRegex(R"(.*computeEdgeBitmap: could not pin an array)"));
  EXPECT_EQ(jvm.openPins(), 0);
  EXPECT_EQ(jvm.bytes(output), std::vector<uint8_t>(9, 4));
}

}  // namespace
}  // namespace folvex
