/*
 * Tests three native methods that work in sequence: getBucketDistributionNative counts a frame's
 * pixels in 16 levels, computeSignatureNative derives 33 ints from what that call left behind, and
 * diffSignatureNative compares two such arrays. The signature call takes a frame but does not use
 * its pixels, so a distribution of the wanted frame and size has to run first. That state is
 * shared between threads, and the last test checks that overlapping calls never see a mixture. The
 * others pin down the order of JNI calls, the release of pins on failure and the logged messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "jni/jni_test_util.h"
#include "support/fake_jni.h"
#include "support/log_capture.h"
#include "support/threads.h"

FOLVEX_DECLARE_JNI(jintArray, getBucketDistributionNative, jbyteArray, jint, jint);
// The last array is an optional one to reuse: it is filled and returned if it holds exactly 33
// ints, otherwise a new array is made.
FOLVEX_DECLARE_JNI(jintArray, computeSignatureNative, jbyteArray, jint, jint, jintArray);
FOLVEX_DECLARE_JNI(jint, diffSignatureNative, jintArray, jintArray);

namespace folvex {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Patterns built on this must match the whole message, so the prefix allows for any line number
// while the text after it is fixed.
constexpr char kPrefix[] = R"(\[imageutils-jni\.cc:[0-9]+\]: )";

// A null result becomes an empty vector, which no successful call gives, as success means 16
// counts.
std::vector<int32_t> distribution(testing::FakeJni& jvm, jbyteArray data, jint width, jint height) {
  jintArray result = FOLVEX_JNI_NAME(getBucketDistributionNative)(jvm.env(), nullptr, data, width, height);
  return result == nullptr ? std::vector<int32_t>{} : jvm.ints(result);
}

// Passes no array to reuse, so each success makes a new one. The result describes the frame last
// given to distribution(), whatever bytes data holds.
std::vector<int32_t> signature(testing::FakeJni& jvm, jbyteArray data, jint width, jint height) {
  jintArray result = FOLVEX_JNI_NAME(computeSignatureNative)(jvm.env(), nullptr, data, width, height, nullptr);
  return result == nullptr ? std::vector<int32_t>{} : jvm.ints(result);
}

TEST(GetBucketDistributionNative, PinsComputesReleases) {
  testing::FakeJni jvm;
  // 3 x 2: levels 0, 1, 1, 15, 15, 15.
  jbyteArray data = jvm.newBytes("data", {15, 16, 31, 240, 255, 250});
  jintArray result = FOLVEX_JNI_NAME(getBucketDistributionNative)(jvm.env(), nullptr, data, 3, 2);
  ASSERT_NE(result, nullptr);
  // The result is pinned while the frame still is, so the counts go straight into it. Mode 0 on
  // its release copies them back to the Java array; JNI_ABORT there would lose them.
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(data)", "GetByteArrayElements(data)", "NewIntArray(16)",
                                       "GetIntArrayElements(new#1)", "ReleaseByteArrayElements(data, JNI_ABORT)",
                                       "ReleaseIntArrayElements(new#1, 0)"));
  EXPECT_THAT(jvm.ints(result), ElementsAre(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3));
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(GetBucketDistributionNative, BadInputIsRejectedBeforePinning) {
  const testing::BadCall cases[] = {
      {"null data", 2, 2, -1, "getBucketDistributionNative: data array is null"},
      {"negative width", -2, 2, 4, "getBucketDistributionNative: negative size, width -2, height 2"},
      {"negative height", 2, -1, 4, "getBucketDistributionNative: negative size, width 2, height -1"},
      {"short data", 3, 3, 8, "getBucketDistributionNative: data array too short, received 8, wanted 9"},
      // The crop of 640 x 480 ends 80 bytes before the frame does.
      {"short of the crop", 640, 480, 307119,
       "getBucketDistributionNative: data array too short, received 307119, wanted 307120"},
  };
  for (const testing::BadCall& c : cases) {
    testing::expectRejectedBeforePinning(c, [](testing::FakeJni& jvm, jbyteArray data, jint width, jint height) {
      return FOLVEX_JNI_NAME(getBucketDistributionNative)(jvm.env(), nullptr, data, width, height);
    });
  }

}

TEST(GetBucketDistributionNative, CropLongEnoughIsAccepted) {
  testing::FakeJni jvm;
  // The crop is the centred 480 x 480 square, columns 80 to 559. Its last row ends at 479 * 640 +
  // 560 = 307120, so this is the shortest array accepted. 0x42 falls in level 4, which gets all
  // 480 * 480 = 230400 pixels.
  jbyteArray data = jvm.newBytes("data", std::vector<uint8_t>(307120, 0x42));
  const std::vector<int32_t> counts = distribution(jvm, data, 640, 480);
  ASSERT_EQ(counts.size(), 16u);
  EXPECT_EQ(counts[4], 230400);
}

TEST(GetBucketDistributionNative, ResultFailureReleasesTheFrame) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  jbyteArray data = jvm.newBytes("data", {1, 2, 3, 4});
  jvm.failNewArrays(true);
  EXPECT_EQ(FOLVEX_JNI_NAME(getBucketDistributionNative)(jvm.env(), nullptr, data, 2, 2), nullptr);
  // The frame is already pinned when the result array fails, so the error path has to release it
  // before returning.
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(data)", "GetByteArrayElements(data)", "NewIntArray(16)",
                                       "ReleaseByteArrayElements(data, JNI_ABORT)"));
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_THAT(log.records()[0].message,
              MatchesRegex(std::string(kPrefix) + "getBucketDistributionNative: could not create the result array"));
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(GetBucketDistributionNative, DataPinFailureLogs) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  jbyteArray data = jvm.newBytes("data", {1, 2, 3, 4});
  // The frame is the first array pinned, so the method stops before it asks for a result array.
  jvm.failPins(1);
  EXPECT_EQ(FOLVEX_JNI_NAME(getBucketDistributionNative)(jvm.env(), nullptr, data, 2, 2), nullptr);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_THAT(log.records()[0].message, MatchesRegex(std::string(kPrefix) + "getBucketDistributionNative: could not pin an array"));
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(ComputeSignatureNative, ReuseArrayOfTheRightLength) {
  testing::FakeJni jvm;
  jbyteArray frame = jvm.newBytes("frame", std::vector<uint8_t>(9, 0x70));
  // Supplies the state that the signature below is computed from; without it the expected values
  // would not hold.
  distribution(jvm, frame, 3, 3);
  // Drops the calls of the distribution, so that the list below holds those of the signature
  // alone.
  jvm.clearCalls();
  jbyteArray data = jvm.newBytes("data", {0});
  // Filled with -1 so that an entry the method fails to write shows up, the zero ones included.
  jintArray reuse = jvm.newInts("reuse", std::vector<int32_t>(33, -1));
  jintArray result = FOLVEX_JNI_NAME(computeSignatureNative)(jvm.env(), nullptr, data, 3, 3, reuse);
  EXPECT_EQ(result, reuse);
  // No length of data is asked, which is why a single byte will do for a 3 x 3 frame. The reuse
  // array is measured and pinned after data is released.
  EXPECT_THAT(jvm.calls(), ElementsAre("GetByteArrayElements(data)", "ReleaseByteArrayElements(data, JNI_ABORT)",
                                       "GetArrayLength(reuse)", "GetIntArrayElements(reuse)",
                                       "ReleaseIntArrayElements(reuse, 0)"));
  std::vector<int32_t> want(33, 0);
  // A 3 x 3 frame has one pixel that is not on the border. It has level 0x70 >> 4 = 7 and is
  // counted in the second group of 16; entry 32 holds the total.
  want[16 + 7] = 1;
  want[32] = 1;
  EXPECT_EQ(jvm.ints(reuse), want);
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(ComputeSignatureNative, OtherReuseGivesANewArray) {
  struct Case {
    const char* name;
    int reuseLength;  // -1: null
  };
  // 5 and 34 lie on either side of 33: a longer array is refused as well, so its length would
  // never mislead a reader of the signature.
  for (const Case& c : {Case{"null", -1}, Case{"shorter", 5}, Case{"longer", 34}, Case{"empty", 0}}) {
    SCOPED_TRACE(c.name);
    testing::FakeJni jvm;
    jbyteArray frame = jvm.newBytes("frame", std::vector<uint8_t>(640 * 480, 0x10));
    distribution(jvm, frame, 640, 480);
    jintArray reuse = c.reuseLength < 0 ? nullptr : jvm.newInts("reuse", std::vector<int32_t>(c.reuseLength, 9));
    jintArray result = FOLVEX_JNI_NAME(computeSignatureNative)(jvm.env(), nullptr, frame, 640, 480, reuse);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, reuse);
    const std::vector<int32_t> s = jvm.ints(result);
    ASSERT_EQ(s.size(), 33u);
    // The crop is 480 x 480 and its one-pixel border is left out, which gives 478 * 478 = 228484,
    // all in level 1.
    EXPECT_EQ(s[17], 228484);
    EXPECT_EQ(s[32], 228484);
    if (reuse != nullptr) {
      // An array that was not reused must keep its contents.
      EXPECT_EQ(jvm.ints(reuse), std::vector<int32_t>(c.reuseLength, 9));
    }
    EXPECT_EQ(jvm.openPins(), 0);
  }
}

TEST(ComputeSignatureNative, DataIsNotRead) {
  testing::FakeJni jvm;
  jbyteArray frame = jvm.newBytes("frame", std::vector<uint8_t>(480 * 480, 0xC0));
  distribution(jvm, frame, 480, 480);
  const std::vector<int32_t> first = signature(jvm, jvm.newBytes("a", std::vector<uint8_t>(10, 0)), 480, 480);
  // Had these bytes been read, the pixels would be in level 15. Both results stay in level 12,
  // from the 0xC0 frame given to distribution().
  const std::vector<int32_t> second = signature(jvm, jvm.newBytes("b", std::vector<uint8_t>(480 * 480, 0xFF)), 480, 480);
  ASSERT_EQ(first.size(), 33u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first[16 + 12], 478 * 478);
}

TEST(ComputeSignatureNative, BadInputIsRejectedBeforePinning) {
  // 65536 x 65537 wraps to 65536 in 32 bits, a plausible positive count, so testing for a negative
  // product would miss it. 2 x 2^30 is one pixel over the limit, and 46341 is the smallest side
  // whose square exceeds it. The messages are patterns, hence the escaped parentheses.
  const testing::BadCall cases[] = {
      {"null data", 3, 3, -1, "computeSignatureNative: data array is null"},
      {"negative width", -1, 3, 9, "computeSignatureNative: negative size, width -1, height 3"},
      {"negative height", 3, -7, 9, "computeSignatureNative: negative size, width 3, height -7"},
      // More pixels than an int counts; the last one wraps to 131072 in 32 bits.
      {"65536 x 65537", 65536, 65537, 9,
       R"(computeSignatureNative: size too large, width 65536, height 65537 \(more than 2147483647 pixels\))"},
      {"46341 x 46341", 46341, 46341, 9,
       R"(computeSignatureNative: size too large, width 46341, height 46341 \(more than 2147483647 pixels\))"},
      {"2 x 2^30", 2, 1073741824, 9,
       R"(computeSignatureNative: size too large, width 2, height 1073741824 \(more than 2147483647 pixels\))"},
      {"INT_MAX x 2", 2147483647, 2, 9,
       R"(computeSignatureNative: size too large, width 2147483647, height 2 \(more than 2147483647 pixels\))"},
      {"65536 x 65538", 65536, 65538, 9,
       R"(computeSignatureNative: size too large, width 65536, height 65538 \(more than 2147483647 pixels\))"},
  };
  for (const testing::BadCall& c : cases) {
    // The signature reads no pixel, so not even a length is asked; the
    // reused array keeps its entries.
    testing::expectRejectedBeforePinning(c, [](testing::FakeJni& jvm, jbyteArray data, jint width, jint height) {
      // The array has the length that would be reused, so its unchanged entries come from the
      // early rejection and not from a length mismatch.
      jintArray reuse = jvm.newInts("reuse", std::vector<int32_t>(33, 4));
      jintArray result = FOLVEX_JNI_NAME(computeSignatureNative)(jvm.env(), nullptr, data, width, height, reuse);
      // Stricter than the helper, which lets length queries pass.
      EXPECT_TRUE(jvm.calls().empty());
      EXPECT_EQ(jvm.ints(reuse), std::vector<int32_t>(33, 4));
      return result;
    });
  }

}

// The largest pixel counts an int holds pass the size check.
TEST(ComputeSignatureNative, SizesUpToTheLargestPixelCountAreAccepted) {
  // 46340 squared is 2147395600 and 65535 * 32768 is 2147450880, both just under 2147483647.
  const jint sizes[][2] = {{2147483647, 1}, {1, 2147483647}, {46340, 46340}, {65535, 32768}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    testing::FakeJni jvm;
    testing::LogCapture log;
    jbyteArray data = jvm.newBytes("data", {0});
    // Just the length is checked, because no distribution of these sizes has run and the values
    // would mean nothing.
    EXPECT_EQ(signature(jvm, data, size[0], size[1]).size(), 33u);
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(jvm.openPins(), 0);
  }
}

TEST(ComputeSignatureNative, ResultFailureLogs) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  jbyteArray data = jvm.newBytes("data", {0});
  jvm.failNewArrays(true);
  // The null reuse array forces the method to create a result, which is the step made to fail.
  EXPECT_EQ(FOLVEX_JNI_NAME(computeSignatureNative)(jvm.env(), nullptr, data, 3, 3, nullptr), nullptr);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_THAT(log.records()[0].message, MatchesRegex(std::string(kPrefix) + "computeSignatureNative: could not create the result array"));
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(DiffSignatureNative, PinsBothReleasesBothWithCopyBack) {
  testing::FakeJni jvm;
  std::vector<int32_t> a(33, 0), b(33, 0);
  a[0] = 100;
  a[32] = 100;
  b[16] = 100;
  b[32] = 100;
  jintArray sa = jvm.newInts("a", a);
  jintArray sb = jvm.newInts("b", b);
  // The distance is 50 times the summed differences over the total in the last entry. The first 32
  // entries differ by 100 + 100 = 200, so 50 * 200 / 100 = 100.
  EXPECT_EQ(FOLVEX_JNI_NAME(diffSignatureNative)(jvm.env(), nullptr, sa, sb), 100);
  // Both lengths are checked before either array is pinned, so a short second array leaves no pin
  // behind.
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(a)", "GetArrayLength(b)", "GetIntArrayElements(a)",
                                       "GetIntArrayElements(b)", "ReleaseIntArrayElements(a, 0)",
                                       "ReleaseIntArrayElements(b, 0)"));
  EXPECT_EQ(jvm.ints(sa), a);
  EXPECT_EQ(jvm.ints(sb), b);
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(DiffSignatureNative, LengthOfTheFirstArrayRules) {
  struct Case {
    const char* name;
    std::vector<int32_t> a, b;
    jint distance;
  };
  // In the first case the total is 10, at the end of a; taking b's own last entry, -5, would give
  // another result. An empty first array or a zero total gives 0 instead of a division by zero,
  // and logs nothing.
  const Case cases[] = {
      {"longer b, tail ignored", {4, 10}, {0, 10, 999, -5}, 50 * 4 / 10},
      {"empty a", {}, {1, 2}, 0},
      {"zero divisor", {7, 0}, {1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeJni jvm;
    testing::LogCapture log;
    EXPECT_EQ(FOLVEX_JNI_NAME(diffSignatureNative)(jvm.env(), nullptr, jvm.newInts("a", c.a), jvm.newInts("b", c.b)),
              c.distance);
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(jvm.openPins(), 0);
  }
}

TEST(DiffSignatureNative, BadInputReturnsZero) {
  struct Case {
    const char* name;
    int aLength, bLength;  // -1: null
    const char* message;
  };
  const Case cases[] = {
      {"null a", -1, 33, "diffSignatureNative: signatureA array is null"},
      {"null b", 33, -1, "diffSignatureNative: signatureB array is null"},
      {"short b", 33, 32, "diffSignatureNative: signatureB array too short, received 32, wanted 33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeJni jvm;
    testing::LogCapture log;
    // Entries of 1 against 50 differ everywhere, so a comparison made in spite of the bad input
    // would not give 0.
    jintArray a = c.aLength < 0 ? nullptr : jvm.newInts("a", std::vector<int32_t>(c.aLength, 1));
    jintArray b = c.bLength < 0 ? nullptr : jvm.newInts("b", std::vector<int32_t>(c.bLength, 50));
    // Equal signatures also give 0, so the log record is what marks this as an error.
    EXPECT_EQ(FOLVEX_JNI_NAME(diffSignatureNative)(jvm.env(), nullptr, a, b), 0);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_THAT(log.records()[0].message, MatchesRegex(std::string(kPrefix) + c.message));
    for (const std::string& call : jvm.calls()) EXPECT_THAT(call, MatchesRegex("GetArrayLength.*"));
  }
}

// Threads that each compute distributions of their own frame, and threads
// that compute signatures, all at once: every distribution must be its own
// frame's and every signature one of the frames', never a mixture.
TEST(SceneMeasuresNative, OverlappingCallsDoNotMix) {
  FOLVEX_REQUIRE_THREADS();
  constexpr int kFrames = 3;
  constexpr int32_t kWidth = 480, kHeight = 480;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<std::vector<int32_t>> wantCounts, wantSignatures;
  {
    testing::FakeJni jvm;
    for (int f = 0; f < kFrames; ++f) {
      std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight);
      // Runs of 61 pixels share a value, and since 61 does not divide 480 the runs shift from row
      // to row. The step f + 3 and the offset f * 85 make the frames differ.
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(((i / 61) * (f + 3) + f * 85) & 0xFF);
      jbyteArray data = jvm.newBytes("data", frame);
      wantCounts.push_back(distribution(jvm, data, kWidth, kHeight));
      // Must directly follow the distribution of the same frame, while no other thread runs. The
      // final round also leaves frame 2's state for signature threads that start before any new
      // distribution.
      wantSignatures.push_back(signature(jvm, data, kWidth, kHeight));
      frames.push_back(std::move(frame));
    }
  }
  // Several threads add to these counters, so they are atomic; the expectations wait until the
  // threads have joined.
  std::atomic<int> wrongCounts{0}, wrongSignatures{0};
  const int rounds = 30;
  std::vector<std::thread> threads;
  for (int f = 0; f < kFrames; ++f) {
    threads.emplace_back([&, f] {
      testing::FakeJni jvm;
      jbyteArray data = jvm.newBytes("data", frames[f]);
      for (int r = 0; r < rounds; ++r) {
        // A distribution returns counts of the frame passed to it, so exactly one answer is right
        // whatever the other threads do.
        if (distribution(jvm, data, kWidth, kHeight) != wantCounts[f]) ++wrongCounts;
      }
    });
  }
  // These threads run no distribution of their own and cannot know whose came last. A signature is
  // therefore right if it equals any one of the three, and wrong if it blends two.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      testing::FakeJni jvm;
      jbyteArray data = jvm.newBytes("data", {0});
      for (int r = 0; r < rounds; ++r) {
        const std::vector<int32_t> s = signature(jvm, data, kWidth, kHeight);
        bool known = false;
        for (const auto& want : wantSignatures) known = known || s == want;
        if (!known) ++wrongSignatures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrongCounts.load(), 0);
  EXPECT_EQ(wrongSignatures.load(), 0);
}

}  // namespace
}  // namespace folvex
