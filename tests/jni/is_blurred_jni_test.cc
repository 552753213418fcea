/*
 * Drives isBlurredNative through the fake JNI table, for single calls and for many threads at
 * once. The method reads a centred window of at most 256 x 256 luma pixels, and the array need
 * reach no further than the window's last pixel. Rejected input and a failed pin return JNI_FALSE,
 * the same value as a sharp verdict, so the tests read the log to tell them apart. The threaded
 * test first takes verdicts one call at a time and then expects the same ones under overlap.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "jni/jni_test_util.h"
#include "support/fake_jni.h"
#include "support/log_capture.h"
#include "support/threads.h"

FOLVEX_DECLARE_JNI(jboolean, isBlurredNative, jbyteArray, jint, jint);

namespace folvex {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// 255 from quadrant column 65 on, 0 elsewhere: every quadrant sharp.
std::vector<uint8_t> sharpFrame(int32_t width, int32_t height) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height, 0);
  // Width 300 gives x0 = 22 and qw = 128, so the bright columns start at 22 + 65 = 87 and 150 + 65
  // = 215. Below width 132 a quadrant has no column 65 and the frame stays black.
  const int32_t x0 = width >= 256 ? (width - 256) >> 1 : 0;
  const int32_t qw = width >= 256 ? 128 : width >> 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = x0; x < x0 + 2 * qw; ++x) {
      if ((x - x0) % qw >= 65) frame[static_cast<size_t>(y) * width + x] = 255;
    }
  }
  return frame;
}

// JNI_FALSE means either sharp or refused, so a caller that cares must also look at the log.
jboolean isBlurred(testing::FakeJni& jvm, jbyteArray data, jint width, jint height) {
  return FOLVEX_JNI_NAME(isBlurredNative)(jvm.env(), nullptr, data, width, height);
}

TEST(IsBlurredNative, PinsReadsAndReleasesWithoutCopyBack) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    jint width, height;
    jboolean want;
  };
  // A flat luma plane before noisy chroma, which would look sharp if read.
  std::vector<uint8_t> nv21(320 * 256, 90);
  // A fixed seed gives the same chroma on every run. The top byte is taken because the low bits of
  // such a generator repeat after short periods.
  uint32_t seed = 1;
  for (int i = 0; i < 320 * 128; ++i) {
    seed = seed * 1664525u + 1013904223u;
    nv21.push_back(static_cast<uint8_t>(seed >> 24));
  }
  // The last case needs 257 * 300 + 22 + 256 = 77378 bytes, short of the full 78000. A size with
  // no window is accepted with an empty array and counts as blurred.
  const Case cases[] = {
      {"sharp", sharpFrame(256, 256), 256, 256, JNI_FALSE},
      {"blurred", std::vector<uint8_t>(300 * 260, 90), 300, 260, JNI_TRUE},
      {"NV21 frame: only its luma is read", nv21, 320, 256, JNI_TRUE},
      {"empty", {}, 0, 0, JNI_TRUE},
      {"no window", {}, 1, 5000, JNI_TRUE},
      // Rows 2 to 257 from column 22: the array may end at the window's end.
      {"just the window", std::vector<uint8_t>(257 * 300 + 22 + 256, 90), 300, 260, JNI_TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeJni jvm;
    testing::LogCapture log;
    jbyteArray data = jvm.newBytes("data", c.data);
    // Exactly 1 or 0, not merely non-zero.
    EXPECT_EQ(isBlurred(jvm, data, c.width, c.height), c.want);
    EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(data)", "GetByteArrayElements(data)",
                                         "ReleaseByteArrayElements(data, JNI_ABORT)"));
    EXPECT_EQ(jvm.openPins(), 0);
    // JNI_ABORT must leave the caller's frame as it was.
    EXPECT_EQ(jvm.bytes(data), c.data);
    // An empty log proves that the JNI_FALSE of the sharp case is a verdict and not a rejection.
    EXPECT_TRUE(log.records().empty());
  }
}

TEST(IsBlurredNative, BadInputIsRejectedBeforePinning) {
  struct Case {
    const char* name;
    jint width, height;
    int dataLength;  // -1: null
    const char* message;
  };
  // For 65536 x 65536 the window's last row is 32640 + 255 = 32895, so the wanted length is 32895
  // * 65536 + 32640 + 256 = 2155839616. That exceeds a signed 32-bit int and would turn negative
  // there, letting 16 bytes pass.
  const Case cases[] = {
      {"null data", 2, 2, -1, "isBlurredNative: data array is null"},
      {"negative width", -256, 256, 65536, "isBlurredNative: negative size, width -256, height 256"},
      {"negative height", 256, -1, 65536, "isBlurredNative: negative size, width 256, height -1"},
      {"short data", 256, 256, 65535, "isBlurredNative: data array too short, received 65535, wanted 65536"},
      {"short of the window", 300, 260, 257 * 300 + 22 + 255,
       "isBlurredNative: data array too short, received 77377, wanted 77378"},
      {"beyond 32 bits", 65536, 65536, 16,
       "isBlurredNative: data array too short, received 16, wanted 2155839616"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeJni jvm;
    testing::LogCapture log;
    jbyteArray data = c.dataLength < 0 ? nullptr : jvm.newBytes("data", std::vector<uint8_t>(c.dataLength, 7));
    EXPECT_EQ(isBlurred(jvm, data, c.width, c.height), JNI_FALSE);
    // ASSERT stops the test here, since the next lines index the first record.
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].priority, 6);
    EXPECT_THAT(log.records()[0].message, MatchesRegex(std::string(R"(\[imageutils-jni\.cc:[0-9]+\]: )") + c.message));
    for (const std::string& call : jvm.calls()) EXPECT_THAT(call, MatchesRegex("GetArrayLength.*"));
  }
}

TEST(IsBlurredNative, PinFailureIsLoggedAndNothingIsReleased) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  jbyteArray data = jvm.newBytes("data", sharpFrame(256, 256));
  // A failed pin returns null and leaves nothing to release, so the expected calls end with the
  // attempt itself.
  jvm.failPins(1);
  EXPECT_EQ(isBlurred(jvm, data, 256, 256), JNI_FALSE);
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(data)", "GetByteArrayElements(data)"));
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_THAT(log.records()[0].message,
              MatchesRegex(R"(\[imageutils-jni\.cc:[0-9]+\]: isBlurredNative: could not pin an array)"));
}

// Calls from many threads overlap inside the analysis; each gets the verdict
// it gets alone.
TEST(IsBlurredNative, ConcurrentCallsGetTheSequentialVerdicts) {
  FOLVEX_REQUIRE_THREADS();
  struct Job {
    std::vector<uint8_t> frame;
    jint width, height;
    jboolean verdict;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < 8; ++i) {
    const jint width = 256 + 40 * i, height = 256 + 24 * i;
    std::vector<uint8_t> frame = sharpFrame(width, height);
    // Every other frame loses its edges: blurred.
    if (i & 1) {
      for (uint8_t& p : frame) p = static_cast<uint8_t>(p / 2 + 60);
      // The widths are even, so no pair crosses a row end. The step at quadrant columns 64 and 65,
      // by now 60 and 187, becomes 123 and 123, and both pixels of every pair end up equal.
      for (size_t k = 0; k + 1 < frame.size(); k += 2) frame[k] = frame[k + 1] = static_cast<uint8_t>((frame[k] + frame[k + 1]) / 2);
    }
    // JNI_FALSE is a placeholder until the sequential pass below fills in the verdict.
    jobs.push_back({frame, width, height, JNI_FALSE});
  }
  for (Job& job : jobs) {
    testing::FakeJni jvm;
    job.verdict = isBlurred(jvm, jvm.newBytes("data", job.frame), job.width, job.height);
  }
  constexpr int kRounds = 25;
  // 2 is neither JNI_TRUE nor JNI_FALSE, so a round that was never stored fails the comparison.
  // Threads write to separate rows, which needs no lock.
  std::vector<std::vector<jboolean>> seen(jobs.size(), std::vector<jboolean>(kRounds, 2));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < jobs.size(); ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      testing::FakeJni jvm;
      jbyteArray data = jvm.newBytes("data", jobs[t].frame);
      for (int round = 0; round < kRounds; ++round) seen[t][round] = isBlurred(jvm, data, jobs[t].width, jobs[t].height);
    });
  }
  for (std::thread& t : threads) t.join();
  int blurred = 0;
  for (size_t t = 0; t < jobs.size(); ++t) {
    blurred += jobs[t].verdict;
    for (int round = 0; round < kRounds; ++round) EXPECT_EQ(seen[t][round], jobs[t].verdict) << t << " " << round;
  }
  // The four odd jobs are blurred and the four even ones sharp. If the verdicts were all alike, a
  // result taken from another thread's frame would go unnoticed.
  EXPECT_EQ(blurred, 4);
}

}  // namespace
}  // namespace folvex
