#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/frames.h"
#include "measures/image_statistics.h"

namespace {

void BM_ImageStatistics(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const std::vector<uint8_t> frame = folvex::bench::greyFrame(width, height);
  float v[8];
  for (auto _ : state) {
    folvex::computeIntensityStatistics(frame.data(), width, height, &v[0], &v[1], &v[2], &v[3]);
    folvex::computeGradientStatistics(frame.data(), width, height, &v[4], &v[5], &v[6], &v[7]);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{width} * height);
}
BENCHMARK(BM_ImageStatistics)->Args({640, 480})->Args({1280, 720})->Args({1920, 1080});

}  // namespace
