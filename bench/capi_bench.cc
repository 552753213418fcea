// The C interface from several threads, each with a workspace of its own:
//
// capi_blur_threads/1280x720/threads:N: folvex_blur from N threads at once,
// each on its own frame; items are calls.
// capi_scene_threads/1280x720/threads:N: folvex_bucket_distribution and then
// folvex_signature of the same frame, one call of the pair an item.
//
// Nothing is shared between the threads but the read-only kernel tables, so
// calls per second at N threads should be N times one thread's up to the
// machine's cores (the target is 0.9 N).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/frames.h"
#include "bench/harness.h"
#include "folvex/folvex.h"

namespace {

using namespace folvex::bench;

constexpr int32_t kWidth = 1280, kHeight = 720;

// One thread's workspace, created before and destroyed after its timing.
class ThreadWorkspace {
 public:
  explicit ThreadWorkspace(benchmark::State& state) {
    if (folvex_workspace_create(&workspace_) != FOLVEX_OK) state.SkipWithError("no workspace");
  }
  ~ThreadWorkspace() { folvex_workspace_destroy(workspace_); }
  ThreadWorkspace(const ThreadWorkspace&) = delete;
  ThreadWorkspace& operator=(const ThreadWorkspace&) = delete;
  folvex_workspace* get() const { return workspace_; }

 private:
  folvex_workspace* workspace_ = nullptr;
};

void capiBlurThreads(benchmark::State& state) {
  const std::vector<uint8_t> frame = greyFrame(kWidth, kHeight);
  const ThreadWorkspace workspace(state);
  folvex_blur_result result;
  for (auto _ : state) {
    const folvex_status status = folvex_blur(workspace.get(), frame.data(), kWidth, frame.size(), kWidth, kHeight, &result);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}

void capiSceneThreads(benchmark::State& state) {
  const std::vector<uint8_t> frame = greyFrame(kWidth, kHeight);
  const ThreadWorkspace workspace(state);
  int32_t counts[FOLVEX_BUCKET_COUNT];
  int32_t signature[FOLVEX_SIGNATURE_LENGTH];
  for (auto _ : state) {
    folvex_status status =
        folvex_bucket_distribution(workspace.get(), frame.data(), kWidth, frame.size(), kWidth, kHeight, counts);
    benchmark::DoNotOptimize(status);
    status = folvex_signature(workspace.get(), kWidth, kHeight, signature);
    benchmark::DoNotOptimize(status);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void registerCapiThreads() {
  // 1, 2, 4 and 8 threads.
  benchmark::RegisterBenchmark("capi_blur_threads/1280x720", capiBlurThreads)->ThreadRange(1, 8)->UseRealTime();
  benchmark::RegisterBenchmark("capi_scene_threads/1280x720", capiSceneThreads)->ThreadRange(1, 8)->UseRealTime();
}

}  // namespace

FOLVEX_BENCH_REGISTER(registerCapiThreads)
