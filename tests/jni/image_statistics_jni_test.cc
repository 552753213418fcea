/*
 * Calls computeImageStatisticsNative through a fake JNI table and checks its eight floats, the JNI
 * calls it makes and the errors it logs. A good call pins the frame, reads it, gives it back and
 * then creates the result. Size errors must show up before the pin, and a failed result array must
 * leave nothing pinned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "jni/jni_test_util.h"
#include "support/fake_jni.h"
#include "support/log_capture.h"

// The sizes come before the array here, while isBlurredNative takes its array first. C linkage
// carries no parameter types, so a list in the wrong order would still link.
FOLVEX_DECLARE_JNI(jfloatArray, computeImageStatisticsNative, jint, jint, jbyteArray);

namespace folvex {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

TEST(ComputeImageStatisticsNative, PinsReadsReleasesThenCopiesResult) {
  testing::FakeJni jvm;
  jbyteArray data = jvm.newBytes("data", {10, 20, 40, 30, 60, 0});
  jfloatArray result = FOLVEX_JNI_NAME(computeImageStatisticsNative)(jvm.env(), nullptr, 3, 2, data);
  ASSERT_NE(result, nullptr);
  // The frame is released before the result array is created, so a failure there has no pin to
  // undo. JNI_ABORT frees the elements without copying them back, enough for an input that is just
  // read.
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(data)", "GetByteArrayElements(data)",
                                       "ReleaseByteArrayElements(data, JNI_ABORT)", "NewFloatArray(8)",
                                       "SetFloatArrayRegion(new#1, 0, 8)"));
  const std::vector<float> v = jvm.floats(result);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 26.666666f);
  EXPECT_EQ(v[2], 60);
  EXPECT_EQ(v[3], 19.720266f);
  // These four fit the differences to the left and upper neighbours: |60-30| + |60-20| = 70 and
  // |0-60| + |0-40| = 100, with mean 85 and deviation 15.
  EXPECT_EQ(v[4], 70);
  EXPECT_EQ(v[5], 85);
  EXPECT_EQ(v[6], 100);
  EXPECT_EQ(v[7], 15);
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(ComputeImageStatisticsNative, ResultArrayFailureLogsNullArray) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  jbyteArray data = jvm.newBytes("data", {1, 2, 3, 4});
  jvm.failNewArrays(true);
  EXPECT_EQ(FOLVEX_JNI_NAME(computeImageStatisticsNative)(jvm.env(), nullptr, 2, 2, data), nullptr);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].priority, 6);
  EXPECT_THAT(log.records()[0].message, MatchesRegex(R"(\[imageutils-jni\.cc:[0-9]+\]: null array!)"));
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(ComputeImageStatisticsNative, BadInputIsRejectedBeforePinning) {
  // 65536 x 65536 is 2^32, which is 0 in 32 bits, so 16 bytes would then pass as enough. The
  // wanted length has to be computed in 64 bits.
  const testing::BadCall cases[] = {
      {"null data", 2, 2, -1, "computeImageStatisticsNative: data array is null"},
      {"negative width", -2, 2, 4, "computeImageStatisticsNative: negative size, width -2, height 2"},
      {"negative height", 2, -1, 4, "computeImageStatisticsNative: negative size, width 2, height -1"},
      {"short data", 3, 3, 8, "computeImageStatisticsNative: data array too short, received 8, wanted 9"},
      {"overflowing size", 65536, 65536, 16, "computeImageStatisticsNative: data array too short, received 16, wanted 4294967296"},
  };
  for (const testing::BadCall& c : cases) {
    testing::expectRejectedBeforePinning(c, [](testing::FakeJni& jvm, jbyteArray data, jint width, jint height) {
      return FOLVEX_JNI_NAME(computeImageStatisticsNative)(jvm.env(), nullptr, width, height, data);
    });
  }

}

}  // namespace
}  // namespace folvex
