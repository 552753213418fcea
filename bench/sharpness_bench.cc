// The blur verdict on whole frames. It reads only the central 256 x 256
// window, so its cost does not grow with the frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/frames.h"
#include "sharpness/blur_classification.h"

namespace {

void blurVerdict(benchmark::State& state, int32_t width, int32_t height) {
  const std::vector<uint8_t> frame = folvex::bench::greyFrame(width, height);
  for (auto _ : state) {
    bool blurred = folvex::isFrameBlurred(frame.data(), width, height);
    benchmark::DoNotOptimize(blurred);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{256} * 256);
}

const bool registered = [] {
  const int32_t sizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
  for (const auto& s : sizes) {
    const std::string name = "blur_verdict/" + std::to_string(s[0]) + "x" + std::to_string(s[1]) + "/ours";
    benchmark::RegisterBenchmark(name.c_str(), blurVerdict, s[0], s[1]);
  }
  return true;
}();

}  // namespace
