// Colour conversions against libyuv's nearest functions and against a memcpy
// of as many bytes read plus written as the job moves.
//
// Entries: <job>/<W>x<H>/ours, /peer, /memcpy; ours_unaligned runs on buffers
// one byte (input) and three bytes (output) past a page start, as Java
// arrays may sit anywhere.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bench/frames.h"
#include "yuv/nv21_convert.h"

namespace {

// A page-aligned buffer with a few spare bytes for the unaligned runs.
struct Buffer {
  uint8_t* data;
  explicit Buffer(size_t bytes) : data(static_cast<uint8_t*>(std::aligned_alloc(4096, (bytes + 4096 + 64) & ~size_t{4095}))) {
    std::memset(data, 0x55, bytes + 64);
  }
  ~Buffer() { std::free(data); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
};

struct Size {
  int32_t width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};

// A smooth NV21 frame with fine detail in luma and chroma.
void fillFrame(uint8_t* frame, int32_t width, int32_t height) {
  const std::vector<uint8_t> grey = folvex::bench::greyFrame(width, height * 3 / 2);
  std::memcpy(frame, grey.data(), grey.size());
}

using Job = std::function<void(const uint8_t* in, uint8_t* out, int32_t w, int32_t h)>;

struct JobSpec {
  const char* name;
  double inBytesPerPixel, outBytesPerPixel;
  Job ours, peer;
};

void runJob(benchmark::State& state, const JobSpec& job, Size s, size_t inOffset, size_t outOffset,
            bool peer) {
  const size_t pixels = static_cast<size_t>(s.width) * s.height;
  const size_t inBytes = static_cast<size_t>(job.inBytesPerPixel * pixels);
  const size_t outBytes = static_cast<size_t>(job.outBytesPerPixel * pixels);
  Buffer in(inBytes), out(outBytes);
  fillFrame(in.data, s.width, s.height);
  if (job.inBytesPerPixel > 1.5) {
    // RGB inputs: convert the frame once so the pixels are realistic.
    Buffer argb(pixels * 4);
    folvex::nv21ToArgb8888(in.data, in.data + pixels, reinterpret_cast<int32_t*>(argb.data), s.width, s.height);
    if (job.inBytesPerPixel == 4) {
      std::memcpy(in.data, argb.data, inBytes);
    } else {
      libyuv::ARGBToRGB565(argb.data, s.width * 4, in.data, s.width * 2, s.width, s.height);
    }
  }
  const Job& fn = peer ? job.peer : job.ours;
  for (auto _ : state) {
    fn(in.data + inOffset, out.data + outOffset, s.width, s.height);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(inBytes + outBytes));
}

void runMemcpy(benchmark::State& state, const JobSpec& job, Size s) {
  const size_t pixels = static_cast<size_t>(s.width) * s.height;
  const size_t total = static_cast<size_t>((job.inBytesPerPixel + job.outBytesPerPixel) * pixels);
  // Half the traffic each way: as many bytes read plus written as the job.
  const size_t bytes = total / 2;
  Buffer in(bytes), out(bytes);
  for (auto _ : state) {
    std::memcpy(out.data, in.data, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
}

int32_t* ints(uint8_t* p) { return reinterpret_cast<int32_t*>(p); }

JobSpec nv21ToArgb() {
  return {"nv21_to_argb", 1.5, 4,
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) {
            folvex::nv21ToArgb8888(in, in + static_cast<size_t>(w) * h, ints(out), w, h);
          },
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) {
            libyuv::NV21ToARGB(in, w, in + static_cast<size_t>(w) * h, w, out, w * 4, w, h);
          }};
}

JobSpec nv21ToRgb565() {
  // libyuv has no NV21 to RGB565; its NV12 one does the same work.
  return {"nv21_to_rgb565", 1.5, 2,
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) { folvex::nv21ToRgb565(in, out, w, h); },
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) {
            libyuv::NV12ToRGB565(in, w, in + static_cast<size_t>(w) * h, w, out, w * 2, w, h);
          }};
}

JobSpec nv21ToArgbHalf() {
  // Peer: box-halve luma, split the pairs, then a 4:4:4 conversion (V and U
  // passed as libyuv's U and V planes, since NV21 stores V first).
  return {"nv21_to_argb_half", 1.5, 1,
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) {
            folvex::nv21ToArgb8888HalfSize(in, ints(out), w, h);
          },
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) {
            static uint8_t planes[3][960 * 540];
            const int32_t hw = w / 2, hh = h / 2;
            libyuv::ScalePlane(in, w, w, h, planes[0], hw, hw, hh, libyuv::kFilterBox);
            libyuv::SplitUVPlane(in + static_cast<size_t>(w) * h, w, planes[1], hw, planes[2], hw, hw, hh);
            libyuv::I444ToARGB(planes[0], hw, planes[2], hw, planes[1], hw, out, hw * 4, hw, hh);
          }};
}

JobSpec argbToNv21() {
  return {"argb_to_nv21", 4, 1.5,
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) {
            folvex::argb8888ToNv21(reinterpret_cast<const int32_t*>(in), out, w, h);
          },
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) {
            libyuv::ARGBToNV21(in, w * 4, out, w, out + static_cast<size_t>(w) * h, w, w, h);
          }};
}

JobSpec rgb565ToNv21() {
  // Peer: RGB565 to planar 4:2:0, then V and U merged into NV21 pairs.
  return {"rgb565_to_nv21", 2, 1.5,
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) { folvex::rgb565ToNv21(in, out, w, h); },
          [](const uint8_t* in, uint8_t* out, int32_t w, int32_t h) {
            static uint8_t planes[2][960 * 540];
            const int32_t hw = w / 2, hh = h / 2;
            libyuv::RGB565ToI420(in, w * 2, out, w, planes[0], hw, planes[1], hw, w, h);
            libyuv::MergeUVPlane(planes[1], hw, planes[0], hw, out + static_cast<size_t>(w) * h, w, hw, hh);
          }};
}

void registerJob(const JobSpec& job) {
  for (const Size s : kSizes) {
    const std::string base = std::string(job.name) + "/" + std::to_string(s.width) + "x" + std::to_string(s.height);
    benchmark::RegisterBenchmark((base + "/ours").c_str(), [job, s](benchmark::State& st) { runJob(st, job, s, 0, 0, false); });
    benchmark::RegisterBenchmark((base + "/peer").c_str(), [job, s](benchmark::State& st) { runJob(st, job, s, 0, 0, true); });
    benchmark::RegisterBenchmark((base + "/memcpy").c_str(), [job, s](benchmark::State& st) { runMemcpy(st, job, s); });
    if (s.width == 1920) {
      // Ints stay 4-byte aligned; bytes start off any alignment.
      const size_t inOffset = job.inBytesPerPixel == 4 ? 4 : 1;
      const size_t outOffset = job.outBytesPerPixel == 4 || job.outBytesPerPixel == 1 ? 4 : 3;
      benchmark::RegisterBenchmark((base + "/ours_unaligned").c_str(),
                                   [job, s, inOffset, outOffset](benchmark::State& st) { runJob(st, job, s, inOffset, outOffset, false); });
    }
  }
}

const bool kRegistered = [] {
  for (const JobSpec& job : {nv21ToArgb(), nv21ToRgb565(), nv21ToArgbHalf(), argbToNv21(), rgb565ToNv21()}) {
    registerJob(job);
  }
  return true;
}();

}  // namespace
