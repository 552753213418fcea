// Derived images: block downsampling by 2 and 4 against libyuv's box filter
// and OpenCV's INTER_AREA resize (each its own job, so each gets its
// ratio), and the edge bitmap against OpenCV's two 3 x 3 Sobel passes with
// the max of their magnitudes.
#include <libyuv/scale.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <string>

#include "bench/frames.h"
#include "bench/harness.h"
#include "derived/downsample.h"
#include "derived/edge_bitmap.h"

namespace {

using namespace folvex::bench;

// Picks the library a downsampling job is timed against. The choice also changes the job's name,
// so both peers can be registered for one factor.
enum class Peer { kLibyuvBox, kOpenCvArea };

void registerDownsample(int32_t factor, Peer peer) {
  // Factor 2 gives "downsample2" against libyuv and "downsample2_inter_area" against OpenCV.
  const std::string job = "downsample" + std::to_string(factor) + (peer == Peer::kOpenCvArea ? "_inter_area" : "");
  const char* peerName = peer == Peer::kOpenCvArea ? "cv::resize INTER_AREA" : "libyuv::ScalePlane box";
  for (const FrameSize& f : kFrameSizes) {
    const int32_t w = f.width, h = f.height;
    // All sides must write this same size, since it also sizes the output buffer and the traffic
    // figure.
    const int32_t outW = folvex::downsampledSize(w, factor), outH = folvex::downsampledSize(h, factor);
    const int64_t in = int64_t{w} * h, out = int64_t{outW} * outH;
    registerJob(job, w, h, {in, out}, peerName, [=](Arena& arena) {
      uint8_t* input = arena.bytes(static_cast<size_t>(in));
      uint8_t* output = arena.bytes(static_cast<size_t>(out));
      fillGreyFrame(input, w, h);
      Sides sides;
      // Captured by value because the bodies run after the preparing lambda has returned and its
      // local pointers are gone.
      sides.ours = [=] {
        folvex::downsampleImage(folvex::denseByteImageView(output, outW, outH), input, w, w, h, factor);
      };
      if (peer == Peer::kLibyuvBox) {
        sides.peer = [=] { libyuv::ScalePlane(input, w, w, h, output, outW, outW, outH, libyuv::kFilterBox); };
      } else {
        sides.peer = [=] {
          // Wraps the arena buffer without owning it. cv::resize keeps a destination whose size
          // and type already match; with a mismatch it would allocate its own and leave this
          // buffer unwritten.
          cv::Mat dst(outH, outW, CV_8UC1, output);
          cv::resize(cv::Mat(h, w, CV_8UC1, input), dst, dst.size(), 0, 0, cv::INTER_AREA);
        };
      }
      return sides;
    });
  }
}

void registerEdgeBitmap() {
  for (const FrameSize& f : kFrameSizes) {
    const int32_t w = f.width, h = f.height;
    const int64_t n = int64_t{w} * h;
    registerJob("edge_bitmap", w, h, {n, n}, "cv::Sobel x, y + max", [=](Arena& arena) {
      uint8_t* input = arena.bytes(static_cast<size_t>(n));
      uint8_t* output = arena.bytes(static_cast<size_t>(n));
      fillGreyFrame(input, w, h);
      Sides sides;
      sides.ours = [=] { folvex::computeEdgeBitmap(input, w, output, w, w, h); };
      sides.peer = [=] {
        // Buffers of OpenCV's own between calls, as a caller would keep them.
        static thread_local cv::Mat gx, gy, ax, ay;
        const cv::Mat src(h, w, CV_8UC1, input);
        cv::Mat dst(h, w, CV_8UC1, output);
        // A 3 x 3 Sobel of bytes reaches 4 * 255 = 1020 either way, so the gradients need signed
        // 16 bits.
        cv::Sobel(src, gx, CV_16S, 1, 0, 3);
        cv::Sobel(src, gy, CV_16S, 0, 1, 3);
        // Takes the magnitude and saturates it to a byte: -300 becomes 255.
        cv::convertScaleAbs(gx, ax);
        cv::convertScaleAbs(gy, ay);
        // dst already has the result's size and type, so the maximum lands in the arena's output.
        cv::max(ax, ay, dst);
      };
      return sides;
    });
  }
}

void registerDerived() {
  for (int32_t factor : {2, 4}) {
    registerDownsample(factor, Peer::kLibyuvBox);
    registerDownsample(factor, Peer::kOpenCvArea);
  }
  registerEdgeBitmap();
}

}  // namespace

// The macro pastes the function's name into a variable's name, so it takes a plain identifier, not
// an expression.
FOLVEX_BENCH_REGISTER(registerDerived)
