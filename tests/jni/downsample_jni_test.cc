/*
 * Calls the JNI entry point for downsampling against a fake JVM that records each JNI call, with
 * the log captured. The tests fix the order of the work: null check, size and length checks,
 * pinning, computing, release. When a call is refused, exactly one log record is expected, and the
 * output array must keep its bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jni/jni_test_util.h"
#include "support/fake_jni.h"
#include "support/log_capture.h"

FOLVEX_DECLARE_JNI(void, downsampleImageNative, jint, jint, jbyteArray, jint, jbyteArray);

namespace folvex {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

TEST(DownsampleImageNative, PinsComputesReleases) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  // At factor 2 the left block is 0, 1, 4, 5 with sum 10, and the right one is 2, 3, 6, 7 with sum
  // 18. The averages 2.5 and 4.5 are rounded down to 2 and 4.
  jbyteArray input = jvm.newBytes("input", {0, 1, 2, 3, 4, 5, 6, 7});
  // One byte more than the 2 x 1 result: it keeps its value.
  jbyteArray output = jvm.newBytes("output", {9, 9, 9});
  FOLVEX_JNI_NAME(downsampleImageNative)(jvm.env(), nullptr, 4, 2, input, 2, output);
  EXPECT_EQ(jvm.bytes(output), (std::vector<uint8_t>{2, 4, 9}));
  EXPECT_EQ(jvm.bytes(input), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Lengths are read before anything is pinned. JNI_ABORT drops the input's buffer without copying
  // it back, as it was only read, while mode 0 copies the output back and frees its buffer.
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(input)", "GetArrayLength(output)",
                                       "GetByteArrayElements(input)", "GetByteArrayElements(output)",
                                       "ReleaseByteArrayElements(input, JNI_ABORT)",
                                       "ReleaseByteArrayElements(output, 0)"));
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(DownsampleImageNative, NullArraysWarnAndTouchNothing) {
  // 0 makes the input null, 1 the output, and 2 both.
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    testing::FakeJni jvm;
    testing::LogCapture log;
    jbyteArray input = which == 0 ? nullptr : jvm.newBytes("input", {1, 2, 3, 4});
    jbyteArray output = which == 1 ? nullptr : jvm.newBytes("output", {5});
    if (which == 2) input = output = nullptr;
    // Bad sizes as well: the null check comes first.
    FOLVEX_JNI_NAME(downsampleImageNative)(jvm.env(), nullptr, -2, 2, input, 0, output);
    ASSERT_EQ(log.records().size(), 1u);
    // Priority 5 is Android's warning level. The rejected sizes further down are logged as errors,
    // priority 6.
    EXPECT_EQ(log.records()[0].priority, 5);
    EXPECT_THAT(log.records()[0].message,
                MatchesRegex(R"(\[imageutils-jni\.cc:[0-9]+\]: Received null arrays, hopefully this is a test!)"));
    // Not even an array length may be asked for once a null is found.
    EXPECT_TRUE(jvm.calls().empty());
    if (input != nullptr) {
      EXPECT_EQ(jvm.bytes(input), (std::vector<uint8_t>{1, 2, 3, 4}));
    }
    if (output != nullptr) {
      EXPECT_EQ(jvm.bytes(output), (std::vector<uint8_t>{5}));
    }
  }
}

TEST(DownsampleImageNative, BadInputIsRejectedBeforePinning) {
  struct Case {
    const char* name;
    jint width, height, factor;
    int inputLength, outputLength;
    const char* message;
  };
  // The wanted output length counts partial blocks: 5 x 3 at factor 2 needs 3 x 2 = 6 bytes. In
  // the overflow case 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits and let the 16-byte
  // arrays pass, so the message must show the full product.
  const Case cases[] = {
      {"negative width", -4, 2, 2, 8, 2, "negative size, width -4, height 2"},
      {"negative height", 4, -1, 2, 8, 2, "negative size, width 4, height -1"},
      {"factor 0", 4, 2, 0, 8, 8, "factor below 1, received 0"},
      {"negative factor", 4, 2, -3, 8, 8, "factor below 1, received -3"},
      {"short input", 4, 2, 2, 7, 2, "input array too short, received 7, wanted 8"},
      {"short output", 5, 3, 2, 15, 5, "output array too short, received 5, wanted 6"},
      {"overflowing size", 65536, 65536, 1, 16, 16, "input array too short, received 16, wanted 4294967296"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeJni jvm;
    testing::LogCapture log;
    jbyteArray input = jvm.newBytes("input", std::vector<uint8_t>(c.inputLength, 3));
    jbyteArray output = jvm.newBytes("output", std::vector<uint8_t>(c.outputLength, 200));
    FOLVEX_JNI_NAME(downsampleImageNative)(jvm.env(), nullptr, c.width, c.height, input, c.factor, output);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].priority, 6);
    EXPECT_THAT(log.records()[0].message,
                MatchesRegex(std::string(R"(\[imageutils-jni\.cc:[0-9]+\]: downsampleImageNative: )") + c.message));
    // Length queries are the only JNI calls allowed here; a pin would fail the match.
    for (const std::string& call : jvm.calls()) EXPECT_THAT(call, MatchesRegex("GetArrayLength.*"));
    EXPECT_EQ(jvm.bytes(output), std::vector<uint8_t>(c.outputLength, 200));
  }
}

TEST(DownsampleImageNative, PinFailureIsLoggedAndNothingStaysPinned) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  // A completed run would write the average 8, so the 1 still in the output at the end shows that
  // nothing was stored.
  jbyteArray input = jvm.newBytes("input", {8, 8, 8, 8});
  jbyteArray output = jvm.newBytes("output", {1});
  jvm.failPins(1);
  FOLVEX_JNI_NAME(downsampleImageNative)(jvm.env(), nullptr, 2, 2, input, 2, output);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_THAT(log.records()[0].message, MatchesRegex(R"(.*downsampleImageNative: could not pin an array)"));
  EXPECT_EQ(jvm.openPins(), 0);
  EXPECT_EQ(jvm.bytes(output), (std::vector<uint8_t>{1}));
}

}  // namespace
}  // namespace folvex
