/*
 * Tests the helpers that native methods use at the JNI boundary: the log line format, the choice
 * of vector or plain kernels, and the argument checks. The checks are macros that return a bool
 * and log on failure, so the test runs passing and failing calls in a row and then compares the
 * whole log in order.
 */
#include "jni/jni_boundary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "cpu/vector_paths.h"
#include "support/fake_jni.h"
#include "support/log_capture.h"

namespace folvex {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

TEST(LogLine, RecordCarriesTagBaseNameAndLine) {
  testing::LogCapture log;
  // Holds the line number of the logLine call, which must therefore stay directly below.
  const unsigned line = __LINE__ + 1;
  logLine(kLogError, "value %d of %s", 42, "x");
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].priority, 6);
  EXPECT_EQ(log.records()[0].tag, "Folvex");
  EXPECT_EQ(log.records()[0].message, "[jni_boundary_test.cc:" + std::to_string(line) + "]: value 42 of x");
}

// The second run of these tests (FOLVEX_TEST_PLAIN_KERNELS=1) must really
// reach the plain kernels, and the first the vector ones where they exist.
TEST(KernelChoice, PlainRunBarsEveryVectorPath) {
  // Being set is enough: even an empty value or 0 selects the plain run.
  if (std::getenv("FOLVEX_TEST_PLAIN_KERNELS") != nullptr) {
    EXPECT_FALSE(neonRuns());
    EXPECT_FALSE(avx2Runs());
    EXPECT_FALSE(sse2Runs());
    return;
  }
#if defined(__aarch64__)
  // NEON and SSE2 are part of the 64-bit baselines, so they can be demanded. AVX2 depends on the
  // processor and is left unchecked here.
  EXPECT_TRUE(neonRuns());
#elif defined(__x86_64__)
  EXPECT_TRUE(sse2Runs());
  EXPECT_FALSE(neonRuns());
#endif
}

TEST(JniChecks, EachFailureLogsOneRecordAtTheCallersLine) {
  testing::FakeJni jvm;
  testing::LogCapture log;
  jbyteArray four = jvm.newBytes("four", {1, 2, 3, 4});
  const char* m = "someMethod";
  // A need equal to the length passes, and one more fails. A null array fails even when nothing is
  // needed.
  EXPECT_TRUE(FOLVEX_CHECK_ARRAY(jvm.env(), m, "data", four, 4));
  EXPECT_FALSE(FOLVEX_CHECK_ARRAY(jvm.env(), m, "data", four, 5));
  EXPECT_FALSE(FOLVEX_CHECK_ARRAY(jvm.env(), m, "data", nullptr, 0));
  EXPECT_TRUE(FOLVEX_CHECK_SIZES(m, 0, 0));
  EXPECT_FALSE(FOLVEX_CHECK_SIZES(m, -1, 2));
  // The smallest jint, written as a difference because 2147483648 does not fit an int.
  EXPECT_FALSE(FOLVEX_CHECK_SIZES(m, 2, -2147483647 - 1));
  EXPECT_TRUE(FOLVEX_CHECK_EVEN_SIZES(m, 4, 2));
  EXPECT_FALSE(FOLVEX_CHECK_EVEN_SIZES(m, 3, 2));
  // A need beyond any Java array's length (a size product past 2^31).
  EXPECT_FALSE(FOLVEX_CHECK_ARRAY(jvm.env(), m, "data", four, int64_t{65536} * 65536));
  std::vector<std::string> messages;
  for (const auto& r : log.records()) {
    EXPECT_EQ(r.priority, 6);
    messages.push_back(r.message);
  }
  // ElementsAre also fixes the count: six failures give six records, so the three passing checks
  // must have logged nothing.
  EXPECT_THAT(messages,
              ElementsAre(MatchesRegex(R"(\[jni_boundary_test\.cc:[0-9]+\]: someMethod: data array too short, received 4, wanted 5)"),
                          MatchesRegex(R"(\[jni_boundary_test\.cc:[0-9]+\]: someMethod: data array is null)"),
                          MatchesRegex(R"(.*someMethod: negative size, width -1, height 2)"),
                          MatchesRegex(R"(.*someMethod: negative size, width 2, height -2147483648)"),
                          MatchesRegex(R"(.*someMethod: odd size, width 3, height 2.*)"),
                          MatchesRegex(R"(.*received 4, wanted 4294967296)")));
}

}  // namespace
}  // namespace folvex
