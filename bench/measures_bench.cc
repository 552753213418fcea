// Scene-change measures: the bucket distribution against OpenCV's calcHist
// with 16 bins on the same crop, and the signature against one OpenCV
// Laplacian and meanStdDev pass over the central 256 x 256 window.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

#include "bench/frames.h"
#include "bench/harness.h"
#include "measures/bucket_distribution.h"
#include "measures/frame_signature.h"
#include "measures/shared_scene_workspace.h"

namespace {

using namespace folvex::bench;

void registerSceneMeasures() {
  constexpr int64_t kCrop = int64_t{480} * 480;
  for (const FrameSize& f : kFrameSizes) {
    const int32_t w = f.width, h = f.height;
    // The crop is read and the plane written; the counts are negligible.
    registerJob("bucket_distribution", w, h, {kCrop, kCrop}, "cv::calcHist 16 bins", [=](Arena& arena) {
      uint8_t* frame = arena.bytes(static_cast<size_t>(w) * h);
      int32_t* counts = arena.ints(16);
      fillGreyFrame(frame, w, h);
      Sides sides;
      sides.ours = [=] { folvex::computeSharedBucketDistribution(frame, w, h, counts); };
      sides.peer = [=] {
        static thread_local cv::Mat hist;
        const folvex::SceneCrop crop = folvex::sceneCrop(w, h);
        const cv::Mat roi = cv::Mat(h, w, CV_8UC1, frame)(cv::Rect(crop.left, crop.top, crop.width, crop.height));
        const int channels[] = {0};
        const int bins[] = {16};
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        cv::calcHist(&roi, 1, channels, cv::Mat(), hist, 1, bins, ranges);
      };
      return sides;
    });

    // The signature reads the plane the distribution left.
    registerJob("signature", w, h, {kCrop, 33 * 4}, "cv::Laplacian + meanStdDev 256x256", [=](Arena& arena) {
      uint8_t* frame = arena.bytes(static_cast<size_t>(w) * h);
      int32_t* counts = arena.ints(16);
      int32_t* out = arena.ints(33);
      fillGreyFrame(frame, w, h);
      Sides sides;
      sides.ours = [=] { folvex::computeSharedFrameSignature(w, h, out); };
      folvex::computeSharedBucketDistribution(frame, w, h, counts);
      sides.peer = [=] {
        static thread_local cv::Mat laplacian;
        const cv::Mat window = cv::Mat(h, w, CV_8UC1, frame)(cv::Rect((w - 256) / 2, (h - 256) / 2, 256, 256));
        cv::Scalar mean, deviation;
        cv::Laplacian(window, laplacian, CV_16S);
        cv::meanStdDev(laplacian, mean, deviation);
        out[0] = static_cast<int32_t>(deviation[0]);
      };
      return sides;
    });
  }
}

}  // namespace

FOLVEX_BENCH_REGISTER(registerSceneMeasures)
