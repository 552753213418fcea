// Frame geometry against libyuv on NV21 frames: the quarter turn (RotatePlane
// for luma, SplitRotateUV for the pairs, which writes them as two planes),
// the half turn and the mirror (NV12Mirror keeps V, U pairs whole; with a
// negative height it also flips, which is the half turn), and rotation 0
// against libyuv's CopyPlane. libyuv mirrors into a second buffer; ours
// mirrors in place. Each peer's output is checked against ours once.
#include <libyuv/planar_functions.h>
#include <libyuv/rotate.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/harness.h"
#include "yuv/yuv_utils.h"

namespace {

using namespace folvex::bench;

// Fills the frame from a fixed seed, so every run gets the same bytes. It keeps bits 23 to 30 of
// the state because the low bits of such a generator repeat quickly: bit 0 merely alternates.
void fillFrame(uint8_t* frame, size_t size) {
  uint32_t x = 12345;
  for (size_t n = 0; n < size; ++n) {
    x = x * 1103515245u + 12345u;
    frame[n] = static_cast<uint8_t>(x >> 23);
  }
}

// Aborts the whole run, so no ratio is reported against a peer that does different work.
[[noreturn]] void peerDisagrees(const char* job) {
  std::fprintf(stderr, "geometry bench: %s: the peer's output differs from ours\n", job);
  std::abort();
}

// Where a job compares outputs, it does so while preparing, outside the timing, and with the same
// buffers that are then timed.
void registerGeometry() {
  for (const FrameSize& f : kFrameSizes) {
    const int32_t w = f.width, h = f.height;
    const size_t luma = static_cast<size_t>(w) * h;
    // Luma plus half as many chroma bytes: 640 x 480 gives 307200 + 153600 = 460800.
    const size_t frame = luma * 3 / 2;
    const Traffic traffic{static_cast<int64_t>(frame), static_cast<int64_t>(frame)};

    registerJob("rotate90", w, h, traffic, "libyuv RotatePlane + SplitRotateUV", [=](Arena& arena) {
      uint8_t* src = arena.bytes(frame);
      uint8_t* dst = arena.bytes(frame);
      fillFrame(src, frame);
      // The peer's U and V planes, compared with our pairs.
      folvex::rotateNv21Frame(90, w, h, folvex::denseNv21(src, w, h), folvex::denseTurnedNv21(dst, 90, w, h));
      uint8_t* v = arena.bytes(luma / 4);
      uint8_t* u = arena.bytes(luma / 4);
      uint8_t* y = arena.bytes(luma);
      // The destination stride is h because a quarter turn swaps the sides: 1280 x 720 becomes
      // rows of 720.
      libyuv::RotatePlane(src, w, y, h, w, h, libyuv::kRotate90);
      // NV21 stores V first, so the first output plane receives V. Sizes here count pairs, w / 2
      // by h / 2, while the source stride stays w bytes.
      libyuv::SplitRotateUV(src + luma, w, v, h / 2, u, h / 2, w / 2, h / 2, libyuv::kRotate90);
      if (std::memcmp(y, dst, luma) != 0) peerDisagrees("rotate90");
      // Pair n sits at luma + 2n in our output and at index n in each peer plane, as turned chroma
      // rows hold h / 2 pairs without padding. For n = 3, V is at luma + 6 and U at luma + 7.
      for (size_t n = 0; n < luma / 4; ++n) {
        if (dst[luma + 2 * n] != v[n] || dst[luma + 2 * n + 1] != u[n]) peerDisagrees("rotate90");
      }
      Sides sides;
      sides.ours = [=] { folvex::rotateNv21Frame(90, w, h, folvex::denseNv21(src, w, h), folvex::denseTurnedNv21(dst, 90, w, h)); };
      sides.peer = [=] {
        libyuv::RotatePlane(src, w, dst, h, w, h, libyuv::kRotate90);
        // The two planes of luma / 4 bytes fill exactly the space the interleaved pairs would
        // take.
        libyuv::SplitRotateUV(src + luma, w, dst + luma, h / 2, dst + luma + luma / 4, h / 2, w / 2, h / 2,
                              libyuv::kRotate90);
      };
      return sides;
    });

    registerJob("rotate180", w, h, traffic, "libyuv NV12Mirror, flipped", [=](Arena& arena) {
      uint8_t* src = arena.bytes(frame);
      uint8_t* dst = arena.bytes(frame);
      // A third buffer keeps the peer's result apart from ours until they are compared.
      uint8_t* check = arena.bytes(frame);
      fillFrame(src, frame);
      folvex::rotateNv21Frame(180, w, h, folvex::denseNv21(src, w, h), folvex::denseTurnedNv21(dst, 180, w, h));
      libyuv::NV12Mirror(src, w, src + luma, w, check, w, check + luma, w, w, -h);
      if (std::memcmp(check, dst, frame) != 0) peerDisagrees("rotate180");
      Sides sides;
      sides.ours = [=] { folvex::rotateNv21Frame(180, w, h, folvex::denseNv21(src, w, h), folvex::denseTurnedNv21(dst, 180, w, h)); };
      sides.peer = [=] { libyuv::NV12Mirror(src, w, src + luma, w, dst, w, dst + luma, w, w, -h); };
      return sides;
    });

    registerJob("mirror", w, h, traffic, "libyuv NV12Mirror (into a second buffer)", [=](Arena& arena) {
      uint8_t* src = arena.bytes(frame);
      uint8_t* dst = arena.bytes(frame);
      fillFrame(src, frame);
      // The peer must run first: our call below overwrites src, which is then compared with this
      // result.
      libyuv::NV12Mirror(src, w, src + luma, w, dst, w, dst + luma, w, w, h);
      folvex::mirrorNv21Frame(w, h, folvex::denseNv21(src, w, h));
      if (std::memcmp(src, dst, frame) != 0) peerDisagrees("mirror");
      Sides sides;
      // Works in place, so each call mirrors the previous call's result and the frame alternates
      // between its two orientations.
      sides.ours = [=] { folvex::mirrorNv21Frame(w, h, folvex::denseNv21(src, w, h)); };
      sides.peer = [=] { libyuv::NV12Mirror(src, w, src + luma, w, dst, w, dst + luma, w, w, h); };
      return sides;
    });

    registerJob("rotate0", w, h, traffic, "libyuv CopyPlane", [=](Arena& arena) {
      uint8_t* src = arena.bytes(frame);
      uint8_t* dst = arena.bytes(frame);
      fillFrame(src, frame);
      Sides sides;
      sides.ours = [=] { folvex::rotateNv21Frame(0, w, h, folvex::denseNv21(src, w, h), folvex::denseTurnedNv21(dst, 0, w, h)); };
      // With both strides equal to w, luma and chroma copy as one plane: 720 rows of luma and 360
      // of chroma make 1080.
      sides.peer = [=] { libyuv::CopyPlane(src, w, dst, w, w, h * 3 / 2); };
      return sides;
    });
  }
}

}  // namespace

FOLVEX_BENCH_REGISTER(registerGeometry)
