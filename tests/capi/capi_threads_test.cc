// Threads with workspaces of their own: each thread measures its own frame
// over and over while the others run, and always gets what one thread alone
// gets (under ThreadSanitizer this also shows that they share no state).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "capi/page_frames.h"
#include "folvex/folvex.h"
#include "support/threads.h"

namespace folvex {
namespace {

struct Measures {
  folvex_blur_result blur;
  int32_t counts[FOLVEX_BUCKET_COUNT];
  int32_t signature[FOLVEX_SIGNATURE_LENGTH];
};

bool measure(folvex_workspace* workspace, const std::vector<uint8_t>& frame, int32_t w, int32_t h, Measures* m) {
  return folvex_blur(workspace, frame.data(), w, frame.size(), w, h, &m->blur) == FOLVEX_OK &&
         folvex_bucket_distribution(workspace, frame.data(), w, frame.size(), w, h, m->counts) == FOLVEX_OK &&
         folvex_signature(workspace, w, h, m->signature) == FOLVEX_OK;
}

TEST(CapiThreads, OwnWorkspacesNeverMix) {
  FOLVEX_REQUIRE_THREADS();
  constexpr int kThreads = 4, kRounds = 20;
  constexpr int32_t kW = 320, kH = 240;
  // Frames that differ in every measure: other seeds and page levels.
  std::vector<std::vector<uint8_t>> frames;
  std::vector<Measures> alone(kThreads);
  folvex_workspace* one = nullptr;
  ASSERT_EQ(folvex_workspace_create(&one), FOLVEX_OK);
  for (int t = 0; t < kThreads; ++t) {
    frames.push_back(testing::pageFrame(kW, kH, 10 + t, 120 + 30 * t, 10 + 20 * t));
    ASSERT_TRUE(measure(one, frames[t], kW, kH, &alone[t]));
  }
  folvex_workspace_destroy(one);
  ASSERT_NE(std::memcmp(alone[0].signature, alone[1].signature, sizeof alone[0].signature), 0);

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      folvex_workspace* mine = nullptr;
      if (folvex_workspace_create(&mine) != FOLVEX_OK) {
        ++mismatches;
        return;
      }
      for (int round = 0; round < kRounds; ++round) {
        Measures m;
        if (!measure(mine, frames[t], kW, kH, &m) || std::memcmp(&m, &alone[t], sizeof m) != 0) ++mismatches;
      }
      folvex_workspace_destroy(mine);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace folvex
