// Colour conversions against libyuv's nearest functions.
#include <libyuv.h>

#include <cstdint>
#include <functional>
#include <string>

#include "bench/frames.h"
#include "bench/harness.h"
#include "yuv/nv21_convert.h"

namespace {

using namespace folvex::bench;

// Our routine and the peer's on one job's buffers (input, output and, for
// the peers' compositions, planes of their own).
struct Buffers {
  const uint8_t* in;
  uint8_t* out;
  uint8_t* scratch;  // three planes of W/2 x H/2 bytes
  int32_t w, h;
};
using Side = std::function<void(const Buffers&)>;

enum class Input { kNv21, kArgb, kRgb565 };

void registerColourJob(const char* job, Input input, int64_t outBytesPer4Pixels, const char* peerName, Side ours,
                       Side peer) {
  for (const FrameSize& f : kFrameSizes) {
    const int32_t w = f.width, h = f.height;
    const int64_t pixels = int64_t{w} * h;
    const int64_t inBytes = input == Input::kNv21 ? pixels * 3 / 2 : input == Input::kArgb ? pixels * 4 : pixels * 2;
    const int64_t outBytes = pixels * outBytesPer4Pixels / 4;
    registerJob(job, w, h, {inBytes, outBytes}, peerName, [=](Arena& arena) {
      // Int arrays stay 4-byte aligned where the arena misaligns buffers.
      uint8_t* in = input == Input::kArgb ? reinterpret_cast<uint8_t*>(arena.ints(static_cast<size_t>(pixels)))
                                          : arena.bytes(static_cast<size_t>(inBytes));
      uint8_t* out = input == Input::kNv21 && outBytesPer4Pixels != 8
                         ? reinterpret_cast<uint8_t*>(arena.ints(static_cast<size_t>(outBytes / 4)))
                         : arena.bytes(static_cast<size_t>(outBytes));
      uint8_t* scratch = arena.bytes(static_cast<size_t>(pixels / 4 * 3));
      if (input == Input::kNv21) {
        fillGreyFrame(in, w, h * 3 / 2);
      } else {
        // Realistic pixels: a frame converted once.
        uint8_t* frame = arena.bytes(static_cast<size_t>(pixels * 3 / 2));
        fillGreyFrame(frame, w, h * 3 / 2);
        if (input == Input::kArgb) {
          folvex::nv21ToArgb8888(folvex::denseNv21(frame, w, h), reinterpret_cast<int32_t*>(in), w * 4, w, h);
        } else {
          folvex::nv21ToRgb565(folvex::denseNv21(frame, w, h), in, w * 2, w, h);
        }
      }
      const Buffers b{in, out, scratch, w, h};
      Sides sides;
      sides.ours = [=] { ours(b); };
      sides.peer = [=] { peer(b); };
      return sides;
    });
  }
}

int32_t* ints(uint8_t* p) { return reinterpret_cast<int32_t*>(p); }
const uint8_t* chromaOf(const Buffers& b) { return b.in + int64_t{b.w} * b.h; }
folvex::Nv21Planes dense(const Buffers& b) { return folvex::denseNv21(b.in, b.w, b.h); }
folvex::MutableNv21Planes denseOut(const Buffers& b) { return folvex::denseNv21(b.out, b.w, b.h); }

void registerColour() {
  registerColourJob(
      "nv21_to_argb", Input::kNv21, 16, "libyuv::NV21ToARGB",
      [](const Buffers& b) { folvex::nv21ToArgb8888(dense(b), ints(b.out), b.w * 4, b.w, b.h); },
      [](const Buffers& b) { libyuv::NV21ToARGB(b.in, b.w, chromaOf(b), b.w, b.out, b.w * 4, b.w, b.h); });
  // libyuv has no NV21 to RGB565; its NV12 one does the same work.
  registerColourJob(
      "nv21_to_rgb565", Input::kNv21, 8, "libyuv::NV12ToRGB565",
      [](const Buffers& b) { folvex::nv21ToRgb565(dense(b), b.out, b.w * 2, b.w, b.h); },
      [](const Buffers& b) { libyuv::NV12ToRGB565(b.in, b.w, chromaOf(b), b.w, b.out, b.w * 2, b.w, b.h); });
  // Peer: box-halve luma, split the pairs, then a 4:4:4 conversion (V and U
  // handed over as libyuv's U and V planes' opposites, since NV21 is V first).
  registerColourJob(
      "nv21_to_argb_half", Input::kNv21, 4, "libyuv::ScalePlane box + SplitUVPlane + I444ToARGB",
      [](const Buffers& b) { folvex::nv21ToArgb8888HalfSize(dense(b), ints(b.out), b.w / 2 * 4, b.w, b.h); },
      [](const Buffers& b) {
        const int32_t hw = b.w / 2, hh = b.h / 2;
        uint8_t* y = b.scratch;
        uint8_t* v = y + int64_t{hw} * hh;
        uint8_t* u = v + int64_t{hw} * hh;
        libyuv::ScalePlane(b.in, b.w, b.w, b.h, y, hw, hw, hh, libyuv::kFilterBox);
        libyuv::SplitUVPlane(chromaOf(b), b.w, v, hw, u, hw, hw, hh);
        libyuv::I444ToARGB(y, hw, u, hw, v, hw, b.out, hw * 4, hw, hh);
      });
  registerColourJob(
      "argb_to_nv21", Input::kArgb, 6, "libyuv::ARGBToNV21",
      [](const Buffers& b) {
        folvex::argb8888ToNv21(reinterpret_cast<const int32_t*>(b.in), b.w * 4, denseOut(b), b.w, b.h);
      },
      [](const Buffers& b) { libyuv::ARGBToNV21(b.in, b.w * 4, b.out, b.w, b.out + int64_t{b.w} * b.h, b.w, b.w, b.h); });
  // Peer: RGB565 to planar 4:2:0, then V and U merged into NV21 pairs.
  registerColourJob(
      "rgb565_to_nv21", Input::kRgb565, 6, "libyuv::RGB565ToI420 + MergeUVPlane",
      [](const Buffers& b) { folvex::rgb565ToNv21(b.in, b.w * 2, denseOut(b), b.w, b.h); },
      [](const Buffers& b) {
        const int32_t hw = b.w / 2, hh = b.h / 2;
        uint8_t* u = b.scratch;
        uint8_t* v = u + int64_t{hw} * hh;
        libyuv::RGB565ToI420(b.in, b.w * 2, b.out, b.w, u, hw, v, hw, b.w, b.h);
        libyuv::MergeUVPlane(v, hw, u, hw, b.out + int64_t{b.w} * b.h, b.w, hw, hh);
      });
}

}  // namespace

FOLVEX_BENCH_REGISTER(registerColour)
