// What the motion capture rule adds to a frame (the projections read from
// sparse rows and columns of the frame, their match against the previous
// frame's, the central texture: CaptureDecider::next) against its budget, one blur verdict on the
// same frame, in the "peer" column: ours/peer is the added work in blur
// verdicts. Frames alternate between the test frame and the same moved by a
// pixel, so every call matches a real move. capture_signature: the same for
// what the first rule adds (the distribution, the signature and the rule).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/frames.h"
#include "bench/harness.h"
#include "capture/capture_decider.h"
#include "measures/bucket_distribution.h"
#include "measures/shared_scene_workspace.h"
#include "sharpness/blur_workspace_pool.h"

namespace {

using namespace folvex::bench;

void registerCaptureMotion() {
  for (const FrameSize& f : kFrameSizes) {
    const int32_t w = f.width, h = f.height;
    const int64_t n = int64_t{w} * h;
    registerJob("capture_motion", w, h, {n, 0}, "one blur verdict (ours)", [=](Arena& arena) {
      uint8_t* frames[2] = {arena.bytes(static_cast<size_t>(n)), arena.bytes(static_cast<size_t>(n))};
      fillGreyFrame(frames[0], w, h);
      for (int32_t y = 0; y < h; ++y) {
        frames[1][static_cast<size_t>(y) * w] = frames[0][static_cast<size_t>(y) * w];
        for (int32_t x = 1; x < w; ++x) frames[1][static_cast<size_t>(y) * w + x] = frames[0][static_cast<size_t>(y) * w + x - 1];
      }
      auto decider = std::make_shared<folvex::CaptureDecider>(folvex::kDefaultCaptureSettings);
      auto next = std::make_shared<int>(0);
      Sides sides;
      sides.ours = [=] {
        static const int32_t signature[folvex::kSignatureLength] = {};
        const uint8_t* frame = frames[*next ^= 1];
        const folvex::CaptureStep step = decider->next({false, signature, w, h, frame, w});
        benchmark::DoNotOptimize(step);
      };
      auto peerNext = std::make_shared<int>(0);
      sides.peer = [=] {
        // The same two frames in turn: each new frame is as new to the verdict.
        bool blurred = folvex::isPooledFrameBlurred(frames[*peerNext ^= 1], w, h);
        benchmark::DoNotOptimize(blurred);
      };
      return sides;
    });
  }
}

void registerCaptureSignature() {
  for (const FrameSize& f : kFrameSizes) {
    const int32_t w = f.width, h = f.height;
    const int64_t n = int64_t{w} * h;
    registerJob("capture_signature", w, h, {n, 0}, "one blur verdict (ours)", [=](Arena& arena) {
      uint8_t* frame = arena.bytes(static_cast<size_t>(n));
      fillGreyFrame(frame, w, h);
      auto decider = std::make_shared<folvex::CaptureDecider>(folvex::kSignatureCaptureSettings);
      Sides sides;
      sides.ours = [=] {
        int32_t buckets[folvex::kBucketCount], signature[folvex::kSignatureLength];
        folvex::computeSharedBucketDistribution(frame, w, h, buckets);
        folvex::computeSharedFrameSignature(w, h, signature);
        const folvex::CaptureStep step = decider->next({false, signature, w, h, nullptr, 0});
        benchmark::DoNotOptimize(step);
      };
      sides.peer = [=] {
        bool blurred = folvex::isPooledFrameBlurred(frame, w, h);
        benchmark::DoNotOptimize(blurred);
      };
      return sides;
    });
  }
}

}  // namespace

FOLVEX_BENCH_REGISTER(registerCaptureMotion)
FOLVEX_BENCH_REGISTER(registerCaptureSignature)
