// The blur verdict against OpenCV's usual sharpness measure: one Laplacian
// (16-bit, the fastest exact form) and meanStdDev over the same central
// 256 x 256 window. The verdict reads only that window, so neither cost
// grows with the frame.
//
// blur_threads/1280x720/threads:N: the verdict called from N threads at
// once, each on its own frame; items are calls, so the rate at N threads
// over the rate at one is the scaling (the target is 0.8 N).
// blur_threads_unpooled/1280x720/threads:N: the same kernels on the same
// window, each thread on a workspace of its own and no pool, so its scaling
// is what this machine gives N threads of this work; beside it, a miss of
// the pooled sweep shows whether the pool or the machine holds it back.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/frames.h"
#include "bench/harness.h"
#include "sharpness/blur_classification.h"
#include "sharpness/blur_workspace_pool.h"
#include "sharpness/haar_wavelet.h"

namespace {

using namespace folvex::bench;

void registerBlurVerdict() {
  for (const FrameSize& f : kFrameSizes) {
    const int32_t w = f.width, h = f.height;
    const int64_t n = int64_t{w} * h;
    const int64_t window = int64_t{256} * 256;
    registerJob("blur_verdict", w, h, {window, 0}, "cv::Laplacian 16S + meanStdDev", [=](Arena& arena) {
      uint8_t* frame = arena.bytes(static_cast<size_t>(n));
      fillGreyFrame(frame, w, h);
      Sides sides;
      sides.ours = [=] {
        bool blurred = folvex::isPooledFrameBlurred(frame, w, h);
        benchmark::DoNotOptimize(blurred);
      };
      sides.peer = [=] {
        static thread_local cv::Mat laplacian;
        const cv::Mat all(h, w, CV_8UC1, frame);
        const cv::Mat centre = all(cv::Rect((w - 256) / 2, (h - 256) / 2, 256, 256));
        cv::Laplacian(centre, laplacian, CV_16S);
        cv::Scalar mean, deviation;
        cv::meanStdDev(laplacian, mean, deviation);
        benchmark::DoNotOptimize(deviation);
      };
      return sides;
    });
  }
}

void blurThreads(benchmark::State& state) {
  constexpr int32_t kWidth = 1280, kHeight = 720;
  const std::vector<uint8_t> frame = greyFrame(kWidth, kHeight);
  for (auto _ : state) {
    bool blurred = folvex::isPooledFrameBlurred(frame.data(), kWidth, kHeight);
    benchmark::DoNotOptimize(blurred);
  }
  state.SetItemsProcessed(state.iterations());
}

void blurThreadsUnpooled(benchmark::State& state) {
  constexpr int32_t kWidth = 1280, kHeight = 720;
  const std::vector<uint8_t> frame = greyFrame(kWidth, kHeight);
  const auto workspace = std::make_unique<folvex::HaarWorkspace>();
  const folvex::BlurWindow w = folvex::blurWindowFor(kWidth, kHeight);
  for (auto _ : state) {
    float shares = 0.0f;
    for (int i = 0; i < 4; ++i) {
      shares += folvex::computeSharpEdgeRatio(*workspace, frame.data(), kWidth, w.x0 + (i & 1) * w.qw,
                                              w.y0 + (i >> 1) * w.qh, w.qw, w.qh);
    }
    benchmark::DoNotOptimize(shares);
  }
  state.SetItemsProcessed(state.iterations());
}

void registerBlurThreads() {
  // 1, 2, 4 and 8 threads.
  benchmark::RegisterBenchmark("blur_threads/1280x720", blurThreads)->ThreadRange(1, 8)->UseRealTime();
  benchmark::RegisterBenchmark("blur_threads_unpooled/1280x720", blurThreadsUnpooled)->ThreadRange(1, 8)->UseRealTime();
}

}  // namespace

FOLVEX_BENCH_REGISTER(registerBlurVerdict)
FOLVEX_BENCH_REGISTER(registerBlurThreads)
