// Counts the peer libraries doing our jobs, the same jobs as the host
// benchmark's peers (bench/*_bench.cc): libyuv built with NEON, its CPU
// flags forced (it reads /proc/cpuinfo, which under qemu-user is the
// host's), and on arm64 OpenCV, single-threaded. Job names are ours, so the
// table pairs each peer with our method.
//
// folvex_armcount_peers [options of runJobs]
#include <libyuv.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#if FOLVEX_ARMCOUNT_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "bench/arm/jobs.h"
#include "bench/arm/page_bytes.h"
#include "bench/frames.h"

namespace {

using folvex::armcount::Calls;
using folvex::armcount::Job;

using Bytes = std::vector<uint8_t>;

// Both sides are widened before the product, so on a 64-bit build a large frame does not overflow
// int32_t. A negative side would wrap to a huge count, so callers pass sides of zero or more.
size_t pixels(int32_t w, int32_t h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }

// The buffers of one job, kept alive by its calls, each page-aligned as
// our side's arrays are.
struct Frame {
  // The input is copied in, while out and scratch start zero-filled because the vector beneath
  // them value-initialises its bytes. A size of 0 is fine for either and still gives a valid
  // page-aligned pointer.
  Frame(const Bytes& input, size_t output, size_t scratchBytes) : in(input), out(output), scratch(scratchBytes) {}
  folvex::armcount::PageBytes in, out, scratch;
};

// The lambda holds the shared_ptr by value, so the buffers live as long as any copy of the
// returned Calls, and repeated calls run over the same memory.
Calls calls(std::shared_ptr<Frame> frame, std::function<void(Frame&)> call) {
  return {[frame, call] { call(*frame); }, nullptr};
}

std::shared_ptr<Frame> frame(const Bytes& in, size_t out, size_t scratch = 0) {
  return std::make_shared<Frame>(in, out, scratch);
}

Bytes grey(int32_t w, int32_t h) { return folvex::bench::greyFrame(w, h); }
// NV21 is h rows of luma followed by h / 2 rows of interleaved chroma, all w bytes wide, hence h *
// 3 / 2 rows: 640x480 gives 720 rows, with chroma starting at byte 307200. The sides must be even
// for the planes to divide this way.
Bytes nv21(int32_t w, int32_t h) { return folvex::bench::greyFrame(w, h * 3 / 2); }

// Colour inputs as the host benchmark makes them: the NV21 test frame
// converted once (here by libyuv itself).
Bytes argbInput(int32_t w, int32_t h) {
  const Bytes frame = nv21(w, h);
  Bytes argb(pixels(w, h) * 4);
  // The chroma plane also has stride w: a row holds w / 2 pairs of two bytes.
  libyuv::NV21ToARGB(frame.data(), w, frame.data() + pixels(w, h), w, argb.data(), w * 4, w, h);
  return argb;
}

Bytes rgb565Input(int32_t w, int32_t h) {
  const Bytes frame = nv21(w, h);
  Bytes rgb(pixels(w, h) * 2);
  // NV12 and NV21 differ only in the order of the bytes within a chroma pair, so the same offset
  // and strides fit. The NV12 entry point reads the first byte as U, which exchanges the two
  // chroma channels in the result.
  libyuv::NV12ToRGB565(frame.data(), w, frame.data() + pixels(w, h), w, rgb.data(), w * 2, w, h);
  return rgb;
}

// Each entry holds a job name, a label and a factory. The factory builds the input and all buffers
// for one frame size, so the call it returns holds only library work. Two entries may share a job
// name, which gives that job two peers.
void addLibyuvJobs(std::vector<Job>& list) {
  list.push_back({"nv21_to_argb", "libyuv::NV21ToARGB", [](int32_t w, int32_t h) {
                    return calls(frame(nv21(w, h), pixels(w, h) * 4), [w, h](Frame& f) {
                      libyuv::NV21ToARGB(f.in.data(), w, f.in.data() + pixels(w, h), w, f.out.data(), w * 4, w, h);
                    });
                  }});
  list.push_back({"nv21_to_rgb565", "libyuv::NV12ToRGB565", [](int32_t w, int32_t h) {
                    return calls(frame(nv21(w, h), pixels(w, h) * 2), [w, h](Frame& f) {
                      libyuv::NV12ToRGB565(f.in.data(), w, f.in.data() + pixels(w, h), w, f.out.data(), w * 2, w,
                                           h);
                    });
                  }});
  list.push_back(
      {"nv21_to_argb_half", "libyuv::ScalePlane box + SplitUVPlane + I444ToARGB", [](int32_t w, int32_t h) {
         // The output takes 4 bytes per half-size pixel and the scratch three planes of that size.
         // For 640x480 a plane is 320x240 = 76800 bytes, so scratch is 230400 and output 307200.
         return calls(frame(nv21(w, h), pixels(w / 2, h / 2) * 4, pixels(w / 2, h / 2) * 3), [w, h](Frame& f) {
           const int32_t hw = w / 2, hh = h / 2;
           uint8_t* y = f.scratch.data();
           uint8_t* v = y + pixels(hw, hh);
           uint8_t* u = v + pixels(hw, hh);
           // Only luma needs scaling. Halved, it has exactly the size of the 4:2:0 chroma planes,
           // so the three planes together form a 4:4:4 image.
           libyuv::ScalePlane(f.in.data(), w, w, h, y, hw, hw, hh, libyuv::kFilterBox);
           // SplitUVPlane writes the first byte of each pair to its first destination. NV21 stores
           // V first, so v is passed where the parameter order says U.
           libyuv::SplitUVPlane(f.in.data() + pixels(w, h), w, v, hw, u, hw, hw, hh);
           libyuv::I444ToARGB(y, hw, u, hw, v, hw, f.out.data(), hw * 4, hw, hh);
         });
       }});
  list.push_back({"argb_to_nv21", "libyuv::ARGBToNV21", [](int32_t w, int32_t h) {
                    return calls(frame(argbInput(w, h), pixels(w, h) * 3 / 2), [w, h](Frame& f) {
                      libyuv::ARGBToNV21(f.in.data(), w * 4, f.out.data(), w, f.out.data() + pixels(w, h), w, w, h);
                    });
                  }});
  // Two routes, as libyuv has no RGB565 to NV21: through ARGB rows (the
  // cheaper one on ARM) and through planar 4:2:0 (the host benchmark's).
  list.push_back({"rgb565_to_nv21", "libyuv::RGB565ToARGB + ARGBToNV21", [](int32_t w, int32_t h) {
                    // Scratch holds the whole frame as ARGB, 4 bytes per pixel, because the first
                    // conversion finishes before the second starts.
                    return calls(frame(rgb565Input(w, h), pixels(w, h) * 3 / 2, pixels(w, h) * 4), [w, h](Frame& f) {
                      libyuv::RGB565ToARGB(f.in.data(), w * 2, f.scratch.data(), w * 4, w, h);
                      libyuv::ARGBToNV21(f.scratch.data(), w * 4, f.out.data(), w, f.out.data() + pixels(w, h), w,
                                         w, h);
                    });
                  }});
  list.push_back({"rgb565_to_nv21", "libyuv::RGB565ToI420 + MergeUVPlane", [](int32_t w, int32_t h) {
                    return calls(frame(rgb565Input(w, h), pixels(w, h) * 3 / 2, pixels(w / 2, h / 2) * 2), [w, h](Frame& f) {
                      const int32_t hw = w / 2, hh = h / 2;
                      uint8_t* u = f.scratch.data();
                      uint8_t* v = u + pixels(hw, hh);
                      // Luma goes straight to its final place in the output; only chroma passes
                      // through scratch, as two planes of w / 2 by h / 2.
                      libyuv::RGB565ToI420(f.in.data(), w * 2, f.out.data(), w, u, hw, v, hw, w, h);
                      // The first source supplies the first byte of each pair, so v comes before u
                      // to give NV21 order.
                      libyuv::MergeUVPlane(v, hw, u, hw, f.out.data() + pixels(w, h), w, hw, hh);
                    });
                  }});
  list.push_back({"mirror", "libyuv::NV12Mirror (into a second buffer)", [](int32_t w, int32_t h) {
                    return calls(frame(nv21(w, h), pixels(w, h) * 3 / 2), [w, h](Frame& f) {
                      // Chroma is mirrored by whole pairs, so the byte order inside a pair
                      // survives and NV21 input gives NV21 output.
                      libyuv::NV12Mirror(f.in.data(), w, f.in.data() + pixels(w, h), w, f.out.data(), w,
                                         f.out.data() + pixels(w, h), w, w, h);
                    });
                  }});
  list.push_back({"rotate0", "libyuv::CopyPlane", [](int32_t w, int32_t h) {
                    // Luma and chroma share the stride w and lie back to back, so one copy of h *
                    // 3 / 2 rows covers both.
                    return calls(frame(nv21(w, h), pixels(w, h) * 3 / 2),
                                 [w, h](Frame& f) { libyuv::CopyPlane(f.in.data(), w, f.out.data(), w, w, h * 3 / 2); });
                  }});
  // The quarter turn keeps NV21's interleaved pairs: libyuv turns them into
  // two planes, which MergeUVPlane interleaves again.
  list.push_back({"rotate90", "libyuv::RotatePlane + SplitRotateUV + MergeUVPlane", [](int32_t w, int32_t h) {
                    return calls(frame(nv21(w, h), pixels(w, h) * 3 / 2, pixels(w, h) / 2), [w, h](Frame& f) {
                      const size_t luma = pixels(w, h);
                      uint8_t* v = f.scratch.data();
                      uint8_t* u = v + luma / 4;
                      // The turned image is h wide and w high, so the destination stride is h:
                      // 640x480 becomes rows of 480 bytes, 640 of them.
                      libyuv::RotatePlane(f.in.data(), w, f.out.data(), h, w, h, libyuv::kRotate90);
                      // Width and height here count chroma pairs of the source. Each resulting
                      // plane is h / 2 wide and w / 2 high, and v takes the first bytes of the
                      // pairs.
                      libyuv::SplitRotateUV(f.in.data() + luma, w, v, h / 2, u, h / 2, w / 2, h / 2,
                                            libyuv::kRotate90);
                      // A merged row has h / 2 pairs, which is h bytes and matches the luma stride
                      // above it.
                      libyuv::MergeUVPlane(v, h / 2, u, h / 2, f.out.data() + luma, h, h / 2, w / 2);
                    });
                  }});
  list.push_back({"rotate180", "libyuv::NV12Mirror, flipped", [](int32_t w, int32_t h) {
                    return calls(frame(nv21(w, h), pixels(w, h) * 3 / 2), [w, h](Frame& f) {
                      // A negative height makes libyuv read the source from the bottom row up.
                      // That vertical flip together with the mirror is a half turn.
                      libyuv::NV12Mirror(f.in.data(), w, f.in.data() + pixels(w, h), w, f.out.data(), w,
                                         f.out.data() + pixels(w, h), w, w, -h);
                    });
                  }});
  for (int32_t factor : {2, 4}) {
    list.push_back({"downsample" + std::to_string(factor), "libyuv::ScalePlane box", [factor](int32_t w, int32_t h) {
                      // Division truncates, so a side of 642 at factor 4 gives 160. The OpenCV job
                      // of the same name rounds up and gives 161.
                      const int32_t ow = w / factor, oh = h / factor;
                      return calls(frame(grey(w, h), pixels(ow, oh)), [w, h, ow, oh](Frame& f) {
                        libyuv::ScalePlane(f.in.data(), w, w, h, f.out.data(), ow, ow, oh, libyuv::kFilterBox);
                      });
                    }});
  }
}

#if FOLVEX_ARMCOUNT_OPENCV
// OpenCV's buffers of its own, kept between calls as a caller would.
struct Mats {
  cv::Mat a, b, c, d, e;
};

// One Mats belongs to each returned Calls. OpenCV reallocates a destination only when its size or
// type changes, so calls after the first reuse the storage.
Calls cvCalls(std::shared_ptr<Frame> frame, std::function<void(Frame&, Mats&)> call) {
  auto mats = std::make_shared<Mats>();
  return {[frame, mats, call] { call(*frame, *mats); }, nullptr};
}

void addOpenCvJobs(std::vector<Job>& list) {
  list.push_back({"statistics", "cv::meanStdDev", [](int32_t w, int32_t h) {
                    return cvCalls(frame(grey(w, h), 0), [w, h](Frame& f, Mats&) {
                      cv::Scalar mean, deviation;
                      // This cv::Mat header wraps the frame's bytes without copying them, so the
                      // Frame must outlive it.
                      cv::meanStdDev(cv::Mat(h, w, CV_8UC1, f.in.data()), mean, deviation);
                    });
                  }});
  // Our eight numbers: minimum, mean, maximum and deviation of the frame and
  // of the gradient |p(x-1, y) - p(x, y)| + |p(x, y-1) - p(x, y)| for x, y >= 1.
  list.push_back({"statistics", "cv::meanStdDev + minMaxLoc, frame and absdiff + add gradient",
                  [](int32_t w, int32_t h) {
                    return cvCalls(frame(grey(w, h), 0), [w, h](Frame& f, Mats& m) {
                      const cv::Mat src(h, w, CV_8UC1, f.in.data());
                      cv::Scalar mean, deviation;
                      double lo = 0, hi = 0;
                      cv::meanStdDev(src, mean, deviation);
                      cv::minMaxLoc(src, &lo, &hi);
                      // The three rectangles are all (w - 1) x (h - 1): this one holds the pixels
                      // with x, y >= 1, the next starts one column left and the last one row up,
                      // so equal positions pair a pixel with its neighbour.
                      const cv::Rect inner(1, 1, w - 1, h - 1);
                      cv::absdiff(src(inner), src(cv::Rect(0, 1, w - 1, h - 1)), m.a);
                      cv::absdiff(src(inner), src(cv::Rect(1, 0, w - 1, h - 1)), m.b);
                      // The sum of two 8-bit differences reaches 510, which would saturate at 255
                      // in 8 bits, hence the 16-bit result.
                      cv::add(m.a, m.b, m.c, cv::noArray(), CV_16U);
                      cv::meanStdDev(m.c, mean, deviation);
                      cv::minMaxLoc(m.c, &lo, &hi);
                    });
                  }});
  list.push_back({"edge_bitmap", "cv::Sobel x, y + max", [](int32_t w, int32_t h) {
                    return cvCalls(frame(grey(w, h), pixels(w, h)), [w, h](Frame& f, Mats& m) {
                      const cv::Mat src(h, w, CV_8UC1, f.in.data());
                      cv::Mat dst(h, w, CV_8UC1, f.out.data());
                      // A 3x3 Sobel over 8-bit pixels ranges from -1020 to 1020, so it needs
                      // signed 16 bits. convertScaleAbs then takes the magnitude and saturates it,
                      // so -1020 becomes 255.
                      cv::Sobel(src, m.a, CV_16S, 1, 0, 3);
                      cv::Sobel(src, m.b, CV_16S, 0, 1, 3);
                      cv::convertScaleAbs(m.a, m.c);
                      cv::convertScaleAbs(m.b, m.d);
                      // dst already has the result's size and type, so OpenCV writes into the
                      // frame's output buffer instead of allocating.
                      cv::max(m.c, m.d, dst);
                    });
                  }});
  // The crop of our distribution: the central 480 pixels of a side of 480
  // or more, else the whole side.
  list.push_back({"bucket_distribution", "cv::calcHist 16 bins", [](int32_t w, int32_t h) {
                    return cvCalls(frame(grey(w, h), 0), [w, h](Frame& f, Mats& m) {
                      const int32_t cw = w >= 480 ? 480 : w, ch = h >= 480 ? 480 : h;
                      // Each side is centred on its own: 640x480 gives x = (640 - 480) >> 1 = 80
                      // and y = 0.
                      const cv::Rect crop(w >= 480 ? (w - 480) >> 1 : 0, h >= 480 ? (h - 480) >> 1 : 0, cw, ch);
                      const cv::Mat roi = cv::Mat(h, w, CV_8UC1, f.in.data())(crop);
                      const int channels[] = {0};
                      const int bins[] = {16};
                      // The upper bound is exclusive, so 16 bins are 16 values wide each and 255
                      // falls in bin 15.
                      const float range[] = {0, 256};
                      const float* ranges[] = {range};
                      cv::calcHist(&roi, 1, channels, cv::Mat(), m.a, 1, bins, ranges);
                    });
                  }});
  // OpenCV's usual sharpness measure over our blur verdict's window; the
  // host benchmark sets the signature against the same.
  for (const char* job : {"blur_verdict", "signature"}) {
    list.push_back({job, "cv::Laplacian 16S + meanStdDev 256x256", [](int32_t w, int32_t h) {
                      return cvCalls(frame(grey(w, h), 0), [w, h](Frame& f, Mats& m) {
                        // For 640x480 the window starts at (192, 112). Both sides must be at least
                        // 256, or the offset goes negative and OpenCV rejects the rectangle.
                        const cv::Mat window =
                            cv::Mat(h, w, CV_8UC1, f.in.data())(cv::Rect((w - 256) / 2, (h - 256) / 2, 256, 256));
                        cv::Scalar mean, deviation;
                        // The signed type keeps negative responses, which the deviation needs. The
                        // window is a view into the frame, so at its edges the filter reads the
                        // real neighbouring pixels where they exist.
                        cv::Laplacian(window, m.a, CV_16S);
                        cv::meanStdDev(m.a, mean, deviation);
                      });
                    }});
  }
  for (int32_t factor : {2, 4}) {
    list.push_back({"downsample" + std::to_string(factor), "cv::resize INTER_AREA", [factor](int32_t w, int32_t h) {
                      const int32_t ow = (w + factor - 1) / factor, oh = (h + factor - 1) / factor;
                      return cvCalls(frame(grey(w, h), pixels(ow, oh)), [w, h, ow, oh](Frame& f, Mats&) {
                        cv::Mat dst(oh, ow, CV_8UC1, f.out.data());
                        // dst has the requested size and type, so the result lands in the output
                        // buffer. The zero scale factors tell OpenCV to derive them from the two
                        // sizes.
                        cv::resize(cv::Mat(h, w, CV_8UC1, f.in.data()), dst, dst.size(), 0, 0, cv::INTER_AREA);
                      });
                    }});
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // NEON rows whatever /proc/cpuinfo says; the table checks from the
  // profile that they ran.
  libyuv::SetCpuFlags(libyuv::kCpuInitialized | libyuv::kCpuHasARM | libyuv::kCpuHasNEON);
  std::vector<folvex::armcount::CountedObject> objects{{"/libyuv.so", true}};
  std::vector<Job> jobs;
  addLibyuvJobs(jobs);
#if FOLVEX_ARMCOUNT_OPENCV
  // Zero turns OpenCV's threading off, so its work runs on the calling thread.
  cv::setNumThreads(0);
  // These names include the library's version suffix and must change with it.
  objects.push_back({"/libopencv_core.so.406", true});
  objects.push_back({"/libopencv_imgproc.so.406", true});
  addOpenCvJobs(jobs);
#endif
  for (const auto& runtime : folvex::armcount::runtimeObjects()) objects.push_back(runtime);
  return folvex::armcount::runJobs(argc, argv, objects, jobs);
}
