// The image routines must never touch the heap: they run on every preview
// frame inside someone else's app. Each routine runs on a frame large enough
// for every path (vector ones included) under a HeapGuard.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "capture/capture_decider.h"
#include "capture/capture_measures.h"
#include "cpu/zeltra_cpu.h"
#include "derived/downsample.h"
#include "derived/edge_bitmap.h"
#include "folvex/folvex.h"
#include "heap/heap_guard.h"
#include "measures/bucket_distribution.h"
#include "measures/frame_signature.h"
#include "measures/image_statistics.h"
#include "measures/shared_scene_workspace.h"
#include "sharpness/blur_classification.h"
#include "sharpness/blur_workspace_pool.h"
#include "sharpness/haar_wavelet.h"
#include "yuv/nv21_convert.h"
#include "yuv/yuv_utils.h"

namespace folvex {
namespace {

using testing::HeapGuard;

std::vector<uint8_t> rampFrame(int32_t width, int32_t height) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3 / 2);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  return frame;
}

TEST(NoHeap, GuardSeesAnAllocation) {
  // Through a volatile pointer so the compiler cannot drop the pair.
  void* (*volatile allocate)(size_t) = &std::malloc;
  HeapGuard guard;
  void* p = allocate(16);
  std::free(p);
  EXPECT_EQ(guard.allocations(), 1);
}

TEST(NoHeap, Statistics) {
  const std::vector<uint8_t> frame = rampFrame(640, 480);
  float v[8];
  zeltra_getCpuFeatures();  // the once-only detection may allocate
  HeapGuard guard;
  computeImageStatistics(frame.data(), 640, 640, 480, v);
  EXPECT_EQ(guard.allocations(), 0);
}

TEST(NoHeap, ColourConversion) {
  const std::vector<uint8_t> frame = rampFrame(640, 480);
  std::vector<int32_t> argb(640 * 480);
  std::vector<uint8_t> rgb565(640 * 480 * 2), nv21(640 * 480 * 3 / 2);
  // The routines consult the CPU query, whose one detection run allocates.
  (void)zeltra_getCpuFeatures();
  HeapGuard guard;
  nv21ToArgb8888(denseNv21(frame.data(), 640, 480), argb.data(), 640 * 4, 640, 480);
  nv21ToArgb8888HalfSize(denseNv21(frame.data(), 640, 480), argb.data(), 320 * 4, 640, 480);
  nv21ToRgb565(denseNv21(frame.data(), 640, 480), rgb565.data(), 640 * 2, 640, 480);
  argb8888ToNv21(argb.data(), 640 * 4, denseNv21(nv21.data(), 640, 480), 640, 480);
  rgb565ToNv21(rgb565.data(), 640 * 2, denseNv21(nv21.data(), 640, 480), 640, 480);
  EXPECT_EQ(guard.allocations(), 0);
}

TEST(NoHeap, SceneMeasures) {
  const std::vector<uint8_t> frame = rampFrame(1280, 720);
  int32_t counts[16];
  int32_t signature[kSignatureLength];
  const auto workspace = std::make_unique<SceneWorkspace>();
  zeltra_getCpuFeatures();  // the once-only detection may allocate
  HeapGuard guard;
  computeBucketDistribution(*workspace, frame.data(), 1280, 1280, 720, counts);
  computeFrameSignature(*workspace, 1280, 720, signature);
  computeSharedBucketDistribution(frame.data(), 1280, 720, counts);
  computeSharedFrameSignature(1280, 720, signature);
  EXPECT_EQ(signatureDistance(signature, signature, kSignatureLength), 0);
  EXPECT_EQ(guard.allocations(), 0);
}

TEST(NoHeap, DerivedImages) {
  // 1279 x 719: factor 4 takes the NEON path where there is one, with
  // partial blocks mended by the plain loop.
  const std::vector<uint8_t> frame = rampFrame(1279, 719);
  std::vector<uint8_t> out(1279 * 719);
  // The CPU detection's one run may use the heap; it happens on the first query.
  (void)zeltra_getCpuFeatures();
  HeapGuard guard;
  for (int32_t factor : {1, 2, 3, 4}) {
    const ByteImage view = denseByteImageView(out.data(), downsampledSize(1279, factor), downsampledSize(719, factor));
    downsampleImage(view, frame.data(), 1279, 1279, 719, factor);
  }
  computeEdgeBitmap(frame.data(), 1279, out.data(), 1279, 1279, 719);
  EXPECT_EQ(guard.allocations(), 0);
}

TEST(NoHeap, Sharpness) {
  const std::vector<uint8_t> frame = rampFrame(640, 480);
  BlurMeasures measures;
  const auto workspace = std::make_unique<HaarWorkspace>();
  zeltra_getCpuFeatures();  // the once-only detection may allocate
  HeapGuard guard;
  measureBlur(*workspace, frame.data(), 640, 640, 480, &measures);
  measurePooledBlur(frame.data(), 640, 480, &measures);
  EXPECT_EQ(guard.allocations(), 0);
}

TEST(NoHeap, CaptureDecision) {
  // 1280 x 720: the motion rule reads the frame in cells of 4 x 4.
  std::vector<uint8_t> frames[2] = {rampFrame(1280, 720), rampFrame(1280, 720)};
  for (size_t i = 1; i < frames[1].size(); ++i) frames[1][i] = frames[0][i - 1];
  const auto measures = std::make_unique<CaptureMeasures>();
  zeltra_getCpuFeatures();  // the once-only detection may allocate
  HeapGuard guard;
  for (const CaptureSettings& settings : {kDefaultCaptureSettings, kSignatureCaptureSettings}) {
    CaptureDecider decider(settings);
    for (int i = 0; i < 4; ++i) {
      measureCaptureFrame(frames[i % 2].data(), 1280, 720, settings.rule, measures.get());
      (void)decider.next(measures->frame());
    }
  }
  EXPECT_EQ(guard.allocations(), 0);
}

TEST(NoHeap, FrameGeometry) {
  std::vector<uint8_t> frame = rampFrame(640, 480);
  std::vector<uint8_t> turned(frame.size());
  zeltra_getCpuFeatures();  // the once-only detection may allocate
  HeapGuard guard;
  mirrorNv21Frame(640, 480, denseNv21(frame.data(), 640, 480));
  for (int32_t rotation : {0, 90, 180}) rotateNv21Frame(rotation, 640, 480, denseNv21(frame.data(), 640, 480), denseTurnedNv21(turned.data(), rotation, 640, 480));
  EXPECT_EQ(guard.allocations(), 0);
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// Through the C interface, every call but the create functions stays off
// the heap, the capture feed and the rejected calls included.
TEST(NoHeap, CInterface) {
  const std::vector<uint8_t> frame = rampFrame(640, 480);
  const size_t pixels = 640 * 480;
  const uint8_t* chroma = frame.data() + pixels;
  std::vector<uint32_t> argb(pixels);
  std::vector<uint8_t> out(pixels * 2), nv21(pixels * 3 / 2);
  folvex_workspace* workspace = nullptr;
  folvex_capture* capture = nullptr;
  ASSERT_EQ(folvex_workspace_create(&workspace), FOLVEX_OK);
  ASSERT_EQ(folvex_capture_create(nullptr, &capture), FOLVEX_OK);
  (void)folvex_cpu_features();  // the once-only detection may allocate
  HeapGuard guard;
  folvex_blur_result blur;
  float v[FOLVEX_STATISTICS_COUNT];
  int32_t counts[FOLVEX_BUCKET_COUNT], signature[FOLVEX_SIGNATURE_LENGTH], distance;
  folvex_capture_step step;
  EXPECT_EQ(folvex_blur(workspace, frame.data(), 640, pixels, 640, 480, &blur), FOLVEX_OK);
  EXPECT_EQ(folvex_statistics(frame.data(), 640, pixels, 640, 480, v), FOLVEX_OK);
  EXPECT_EQ(folvex_bucket_distribution(workspace, frame.data(), 640, pixels, 640, 480, counts), FOLVEX_OK);
  EXPECT_EQ(folvex_signature(workspace, 640, 480, signature), FOLVEX_OK);
  EXPECT_EQ(folvex_signature_distance(signature, signature, FOLVEX_SIGNATURE_LENGTH, &distance), FOLVEX_OK);
  EXPECT_EQ(folvex_downsample(frame.data(), 640, pixels, 640, 480, 2, out.data(), 320, pixels / 4), FOLVEX_OK);
  EXPECT_EQ(folvex_edge_bitmap(frame.data(), 640, pixels, 640, 480, out.data(), 640, pixels), FOLVEX_OK);
  EXPECT_EQ(folvex_nv21_to_argb8888(frame.data(), 640, pixels, chroma, 640, pixels / 2, 640, 480, argb.data(),
                                    640 * 4, pixels * 4),
            FOLVEX_OK);
  EXPECT_EQ(folvex_argb8888_to_nv21(argb.data(), 640 * 4, pixels * 4, 640, 480, nv21.data(), 640, pixels,
                                    nv21.data() + pixels, 640, pixels / 2),
            FOLVEX_OK);
  EXPECT_EQ(folvex_nv21_rotate(90, frame.data(), 640, pixels, chroma, 640, pixels / 2, 640, 480, nv21.data(), 480,
                               pixels, nv21.data() + pixels, 480, pixels / 2),
            FOLVEX_OK);
  EXPECT_EQ(folvex_capture_feed(capture, workspace, frame.data(), 640, pixels, 640, 480, &step), FOLVEX_OK);
  EXPECT_EQ(folvex_blur(workspace, frame.data(), 640, pixels - 1, 640, 480, &blur), FOLVEX_ERROR_BUFFER_TOO_SHORT);
  EXPECT_EQ(guard.allocations(), 0);
  folvex_capture_destroy(capture);
  folvex_workspace_destroy(workspace);
}

}  // namespace
}  // namespace folvex
