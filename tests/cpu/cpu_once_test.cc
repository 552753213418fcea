// Many threads race on the process's first query: detection runs once and
// every thread gets the same answers. This binary must hold no other test,
// so that the race really is on the first query.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include "cpu/cpu_detection.h"
#include "cpu/zeltra_cpu.h"
#include "support/threads.h"

namespace folvex {
namespace {

struct Answers {
  int32_t family = -1;
  uint64_t features = ~uint64_t{0};
  int32_t count = -1;
};

TEST(CpuOnce, RacingFirstQueriesDetectOnceAndAgree) {
  FOLVEX_REQUIRE_THREADS();
  ASSERT_EQ(cpu::cpuDetectionRuns(), 0) << "a query ran before the race";
  constexpr int kThreads = 24;
  std::vector<Answers> answers(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&answers, &start, t] {
      Answers& a = answers[t];
      start.arrive_and_wait();
      // Each thread starts with a different query, so each can be the first.
      switch (t % 3) {
        case 0:
          a.family = zeltra_getCpuFamily();
          a.features = zeltra_getCpuFeatures();
          a.count = zeltra_getCpuCount();
          break;
        case 1:
          a.features = zeltra_getCpuFeatures();
          a.count = zeltra_getCpuCount();
          a.family = zeltra_getCpuFamily();
          break;
        default:
          a.count = zeltra_getCpuCount();
          a.family = zeltra_getCpuFamily();
          a.features = zeltra_getCpuFeatures();
          break;
      }
    });
  }
  for (std::thread& th : threads) th.join();

  EXPECT_EQ(cpu::cpuDetectionRuns(), 1);
  EXPECT_GE(answers[0].count, 1);
  for (int t = 1; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(answers[t].family, answers[0].family);
    EXPECT_EQ(answers[t].features, answers[0].features);
    EXPECT_EQ(answers[t].count, answers[0].count);
  }
}

}  // namespace
}  // namespace folvex
