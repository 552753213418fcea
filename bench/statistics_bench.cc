// Image statistics (intensity and gradient, eight numbers) against OpenCV's
// meanStdDev, which gives only the intensity mean and deviation.
#include <opencv2/core.hpp>

#include <cstdint>

#include "bench/frames.h"
#include "bench/harness.h"
#include "measures/image_statistics.h"

namespace {

// Registers one job per entry of kFrameSizes, each timing two closures over one grey frame that
// the setup lambda takes from the arena and fills. The closures copy the pointers and sizes, so
// they stay usable after that lambda returns. Both write to the same v: room for eight 4-byte
// values, hence 8 * 4 = 32 result bytes.
void registerStatistics() {
  using namespace folvex::bench;
  for (const FrameSize& f : kFrameSizes) {
    const int32_t w = f.width, h = f.height;
    registerJob("statistics", w, h, {int64_t{w} * h, 8 * 4}, "cv::meanStdDev", [w, h](Arena& arena) {
      uint8_t* frame = arena.bytes(static_cast<size_t>(w) * h);
      fillGreyFrame(frame, w, h);
      float* v = reinterpret_cast<float*>(arena.ints(8));
      Sides sides;
      sides.ours = [=] { folvex::computeImageStatistics(frame, w, w, h, v); };
      sides.peer = [=] {
        cv::Scalar mean, deviation;
        cv::meanStdDev(cv::Mat(h, w, CV_8UC1, frame), mean, deviation);
        v[0] = static_cast<float>(mean[0]);
        v[1] = static_cast<float>(deviation[0]);
      };
      return sides;
    });
  }
}

}  // namespace

FOLVEX_BENCH_REGISTER(registerStatistics)
