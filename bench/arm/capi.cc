// Counts each job of libfolvex through its C interface, on the frames and
// sizes of the native methods' driver (ours.cc) and under the same job
// names, so armcount.py sets the two side by side. Buffers are dense and
// page-aligned, as the pinned arrays there; each job has a workspace of its
// own, made before counting.
//
// folvex_armcount_capi LIBRARY [options of runJobs]

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/arm/jobs.h"
#include "bench/arm/page_bytes.h"
#include "bench/frames.h"
#include "folvex/folvex.h"

namespace {

using folvex::armcount::Calls;
using folvex::armcount::Job;
using folvex::armcount::PageBytes;

// Set by runLibraryJobs through the pointer main passes, before jobs() is called. Every lookup
// below reads it, so no Buffers may be made and no function looked up before then.
void* library;

// Finds the entry point at run time, so the driver has no link-time reference to it. A missing
// name ends the program inside exportedSymbol, so callers use the result without a null check.
template <class Function>
Function function(const char* name) {
  return reinterpret_cast<Function>(folvex::armcount::exportedSymbol(library, name));
}
// Takes both the pointer type and the lookup string from one identifier, so the two cannot drift
// apart: FOLVEX_FUNCTION(folvex_blur) becomes function<decltype(&folvex_blur)>("folvex_blur"). The
// operand of decltype is not evaluated, so naming the function there does not require it at link
// time.
#define FOLVEX_FUNCTION(name) function<decltype(&name)>(#name)

// Guards set-up steps, where a failure would leave the counted call with the wrong input. The
// counted calls themselves drop their status. std::exit does not unwind the stack, so local
// Buffers are not destroyed on this path.
void expectOk(folvex_status status, const char* what) {
  if (status != FOLVEX_OK) {
    std::fprintf(stderr, "%s failed: %d\n", what, static_cast<int>(status));
    std::exit(1);
  }
}

// Widens each factor before multiplying, so the product is not computed in 32 bits. With one byte
// per pixel it is also a plane's size in bytes: for 640x480 the luma plane takes pixels(640, 480)
// = 307200 and the interleaved chroma plane pixels(640, 240) = 153600.
size_t pixels(int32_t w, int32_t h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }

// A job's buffers and workspace, dropped with the job.
struct Buffers {
  // The member initialisers below have already run here, so workspace is null until the library
  // fills it in.
  Buffers() { expectOk(FOLVEX_FUNCTION(folvex_workspace_create)(&workspace), "folvex_workspace_create"); }
  // The body runs before the members are destroyed, so the workspace goes first and the pages
  // after it.
  ~Buffers() { FOLVEX_FUNCTION(folvex_workspace_destroy)(workspace); }
  // A copy would hand the same workspace to two destructors; jobs share one Buffers through a
  // shared_ptr instead.
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  // The returned pointer stays valid for the life of this Buffers, also across later calls of add:
  // when pages grows it moves the unique_ptrs, not the PageBytes they own.
  uint8_t* add(std::vector<uint8_t> contents) {
    pages.push_back(std::make_unique<PageBytes>(contents));
    return pages.back()->data();
  }
  // Size is in bytes, whatever element type the caller casts the result to. The contents start as
  // zeros.
  uint8_t* add(size_t size) { return add(std::vector<uint8_t>(size)); }
  folvex_workspace* workspace = nullptr;
  std::vector<std::unique_ptr<PageBytes>> pages;
};

// The wrapper around call holds the shared_ptr because a job's [=] lambda copies just the names it
// uses. The one for statistics, for instance, captures the raw data pointer but not b, and would
// otherwise outlive its buffers.
Calls calls(std::shared_ptr<Buffers> buffers, std::function<void()> call, std::function<void()> prepare = nullptr) {
  Calls c;
  c.call = [buffers, call] { call(); };
  // The default nullptr gives an empty std::function, which runJobs tests for and skips.
  c.prepare = prepare;
  return c;
}

std::vector<uint8_t> grey(int32_t w, int32_t h) { return folvex::bench::greyFrame(w, h); }
// An NV21 frame is h rows of luma and then h / 2 rows of interleaved chroma, each w bytes wide, so
// one grey frame of h * 3 / 2 rows fills both planes: 1080 rows become 1620. The chroma bytes are
// thus test pattern too, not a neutral value.
std::vector<uint8_t> nv21(int32_t w, int32_t h) { return folvex::bench::greyFrame(w, h * 3 / 2); }

// The native methods' inputs, converted the same way: the NV21 test frame
// through the library's own conversions.
std::vector<uint8_t> converted(int32_t w, int32_t h, bool argb) {
  Buffers b;
  uint8_t* frame = b.add(nv21(w, h));
  // ARGB8888 takes four bytes per pixel and RGB565 two, so 640x480 gives 1228800 or 614400 bytes.
  const size_t bytes = pixels(w, h) * (argb ? 4 : 2);
  uint8_t* out = b.add(bytes);
  if (argb) {
    // Planes are passed as a pointer, a row stride and a size. The chroma plane starts right
    // behind the luma, at frame + pixels(w, h). The output stride is in bytes, w * 4, although the
    // pointer is to 32-bit pixels.
    expectOk(FOLVEX_FUNCTION(folvex_nv21_to_argb8888)(frame, w, pixels(w, h), frame + pixels(w, h), w,
                                                      pixels(w, h / 2), w, h, reinterpret_cast<uint32_t*>(out),
                                                      w * 4, bytes),
             "folvex_nv21_to_argb8888");
  } else {
    expectOk(FOLVEX_FUNCTION(folvex_nv21_to_rgb565)(frame, w, pixels(w, h), frame + pixels(w, h), w,
                                                    pixels(w, h / 2), w, h, out, w * 2, bytes),
             "folvex_nv21_to_rgb565");
  }
  // Pointers do not convert to uint8_t, so the braces choose the vector's iterator-range
  // constructor. The copy is complete before b and its pages are destroyed.
  return {out, out + bytes};
}

// Building the list runs no set-up: buffers, lookups and input conversions wait until runJobs
// calls a job's setUp, outside the counted stretch. The order here is the order of the run, and so
// decides the tags.
std::vector<Job> jobs() {
  std::vector<Job> list;
  list.push_back({"blur_verdict", "folvex_blur", [](int32_t w, int32_t h) {
                    auto b = std::make_shared<Buffers>();
                    const uint8_t* data = b->add(grey(w, h));
                    auto f = FOLVEX_FUNCTION(folvex_blur);
                    return calls(b, [=] {
                      folvex_blur_result r;
                      f(b->workspace, data, w, pixels(w, h), w, h, &r);
                    });
                  }});
  list.push_back({"statistics", "folvex_statistics", [](int32_t w, int32_t h) {
                    auto b = std::make_shared<Buffers>();
                    const uint8_t* data = b->add(grey(w, h));
                    auto f = FOLVEX_FUNCTION(folvex_statistics);
                    // This function takes no workspace; the one in b is created all the same, as
                    // part of Buffers.
                    return calls(b, [=] {
                      float v[FOLVEX_STATISTICS_COUNT];
                      f(data, w, pixels(w, h), w, h, v);
                    });
                  }});
  list.push_back({"bucket_distribution", "folvex_bucket_distribution", [](int32_t w, int32_t h) {
                    auto b = std::make_shared<Buffers>();
                    const uint8_t* data = b->add(grey(w, h));
                    auto f = FOLVEX_FUNCTION(folvex_bucket_distribution);
                    return calls(b, [=] {
                      int32_t counts[FOLVEX_BUCKET_COUNT];
                      f(b->workspace, data, w, pixels(w, h), w, h, counts);
                    });
                  }});
  // As the native method: each counted signature follows an uncounted
  // distribution of the same frame.
  list.push_back({"signature", "folvex_signature", [](int32_t w, int32_t h) {
                    auto b = std::make_shared<Buffers>();
                    const uint8_t* data = b->add(grey(w, h));
                    auto distribution = FOLVEX_FUNCTION(folvex_bucket_distribution);
                    auto f = FOLVEX_FUNCTION(folvex_signature);
                    return calls(
                        b,
                        [=] {
                          int32_t signature[FOLVEX_SIGNATURE_LENGTH];
                          // No frame is passed here, just the workspace and the size. Both lambdas
                          // must therefore use the same b->workspace and the same w and h.
                          f(b->workspace, w, h, signature);
                        },
                        [=] {
                          int32_t counts[FOLVEX_BUCKET_COUNT];
                          distribution(b->workspace, data, w, pixels(w, h), w, h, counts);
                        });
                  }});
  list.push_back({"signature_distance", "folvex_signature_distance", [](int32_t w, int32_t h) {
                    auto b = std::make_shared<Buffers>();
                    uint8_t* frame = b->add(nv21(w, h));
                    // Four bytes per int32_t element. The cast relies on the alignment of the page
                    // buffers.
                    auto* first = reinterpret_cast<int32_t*>(b->add(FOLVEX_SIGNATURE_LENGTH * 4));
                    auto* second = reinterpret_cast<int32_t*>(b->add(FOLVEX_SIGNATURE_LENGTH * 4));
                    int32_t counts[FOLVEX_BUCKET_COUNT];
                    // The first pass stores the signature of the frame as made and then mirrors
                    // the luma and chroma in place, so the second pass measures a different
                    // picture. The distribution has to be taken again in each pass, because the
                    // signature call reads the workspace and not the frame.
                    for (int32_t* signature : {first, second}) {
                      expectOk(FOLVEX_FUNCTION(folvex_bucket_distribution)(b->workspace, frame, w, pixels(w, h), w,
                                                                           h, counts),
                               "distribution");
                      expectOk(FOLVEX_FUNCTION(folvex_signature)(b->workspace, w, h, signature), "signature");
                      expectOk(FOLVEX_FUNCTION(folvex_nv21_mirror)(frame, w, pixels(w, h), frame + pixels(w, h), w,
                                                                   pixels(w, h / 2), w, h),
                               "mirror");
                    }
                    auto f = FOLVEX_FUNCTION(folvex_signature_distance);
                    return calls(b, [=] {
                      int32_t distance;
                      f(first, second, FOLVEX_SIGNATURE_LENGTH, &distance);
                    });
                  }});
  for (int32_t factor : {2, 4}) {
    // The factor is captured by value, since the set-up runs long after this loop has ended.
    list.push_back({"downsample" + std::to_string(factor), "folvex_downsample", [factor](int32_t w, int32_t h) {
                      auto b = std::make_shared<Buffers>();
                      const uint8_t* in = b->add(grey(w, h));
                      // Rounds up, so a partial block at the right or bottom edge still gets an
                      // output pixel: width 642 at factor 4 gives 645 / 4 = 161, while 640 gives
                      // exactly 160.
                      const int32_t ow = (w + factor - 1) / factor, oh = (h + factor - 1) / factor;
                      uint8_t* out = b->add(pixels(ow, oh));
                      auto f = FOLVEX_FUNCTION(folvex_downsample);
                      return calls(b, [=] { f(in, w, pixels(w, h), w, h, factor, out, ow, pixels(ow, oh)); });
                    }});
  }
  list.push_back({"edge_bitmap", "folvex_edge_bitmap", [](int32_t w, int32_t h) {
                    auto b = std::make_shared<Buffers>();
                    const uint8_t* in = b->add(grey(w, h));
                    // The output has one byte per pixel and the same stride as the input, not
                    // packed bits.
                    uint8_t* out = b->add(pixels(w, h));
                    auto f = FOLVEX_FUNCTION(folvex_edge_bitmap);
                    return calls(b, [=] { f(in, w, pixels(w, h), w, h, out, w, pixels(w, h)); });
                  }});
  for (const bool half : {false, true}) {
    list.push_back({half ? "nv21_to_argb_half" : "nv21_to_argb",
                    half ? "folvex_nv21_to_argb8888_half" : "folvex_nv21_to_argb8888", [half](int32_t w, int32_t h) {
                      auto b = std::make_shared<Buffers>();
                      const uint8_t* in = b->add(nv21(w, h));
                      // Half size rounds down on both axes, unlike the downsample jobs: 640x480
                      // becomes 320x240, which at four bytes per pixel is 307200 bytes.
                      const int32_t ow = half ? w / 2 : w, oh = half ? h / 2 : h;
                      auto* out = reinterpret_cast<uint32_t*>(b->add(pixels(ow, oh) * 4));
                      // The conditional operator needs one common pointer type, so this compiles
                      // only while the two functions share a signature.
                      auto f = half ? FOLVEX_FUNCTION(folvex_nv21_to_argb8888_half)
                                    : FOLVEX_FUNCTION(folvex_nv21_to_argb8888);
                      return calls(b, [=] {
                        // The source planes and w, h are those of the full frame in both variants;
                        // just the output stride and size follow ow and oh.
                        f(in, w, pixels(w, h), in + pixels(w, h), w, pixels(w, h / 2), w, h, out, ow * 4,
                          pixels(ow, oh) * 4);
                      });
                    }});
  }
  list.push_back({"nv21_to_rgb565", "folvex_nv21_to_rgb565", [](int32_t w, int32_t h) {
                    auto b = std::make_shared<Buffers>();
                    const uint8_t* in = b->add(nv21(w, h));
                    uint8_t* out = b->add(pixels(w, h) * 2);
                    auto f = FOLVEX_FUNCTION(folvex_nv21_to_rgb565);
                    return calls(b, [=] {
                      f(in, w, pixels(w, h), in + pixels(w, h), w, pixels(w, h / 2), w, h, out, w * 2,
                        pixels(w, h) * 2);
                    });
                  }});
  for (const bool argb : {true, false}) {
    list.push_back({argb ? "argb_to_nv21" : "rgb565_to_nv21", argb ? "folvex_argb8888_to_nv21" : "folvex_rgb565_to_nv21",
                    [argb](int32_t w, int32_t h) {
                      auto b = std::make_shared<Buffers>();
                      // The conversion that makes this input uses a Buffers of its own, already
                      // gone when the counted calls start.
                      const uint8_t* in = b->add(converted(w, h, argb));
                      uint8_t* out = b->add(pixels(w, h) * 3 / 2);
                      const int32_t stride = w * (argb ? 4 : 2);
                      // The two functions take differently typed input pointers, so they cannot
                      // share one variable as above. The branch on argb in the lambda is the
                      // driver's code, outside the address ranges of the library and the runtime.
                      auto toArgb = FOLVEX_FUNCTION(folvex_argb8888_to_nv21);
                      auto to565 = FOLVEX_FUNCTION(folvex_rgb565_to_nv21);
                      return calls(b, [=] {
                        if (argb) {
                          toArgb(reinterpret_cast<const uint32_t*>(in), stride, pixels(w, h) * 4, w, h, out, w,
                                 pixels(w, h), out + pixels(w, h), w, pixels(w, h / 2));
                        } else {
                          to565(in, stride, pixels(w, h) * 2, w, h, out, w, pixels(w, h), out + pixels(w, h), w,
                                pixels(w, h / 2));
                        }
                      });
                    }});
  }
  list.push_back({"mirror", "folvex_nv21_mirror", [](int32_t w, int32_t h) {
                    auto b = std::make_shared<Buffers>();
                    uint8_t* frame = b->add(nv21(w, h));
                    auto f = FOLVEX_FUNCTION(folvex_nv21_mirror);
                    // Works in place, so each call starts from the frame the previous one left.
                    return calls(b, [=] { f(frame, w, pixels(w, h), frame + pixels(w, h), w, pixels(w, h / 2), w, h); });
                  }});
  for (int32_t degrees : {0, 90, 180}) {
    list.push_back({"rotate" + std::to_string(degrees), "folvex_nv21_rotate", [degrees](int32_t w, int32_t h) {
                      auto b = std::make_shared<Buffers>();
                      const uint8_t* in = b->add(nv21(w, h));
                      uint8_t* out = b->add(pixels(w, h) * 3 / 2);
                      // A quarter turn swaps the sides: 640x480 comes out as 480 wide and 640
                      // high. The chroma plane is then 480 x 320 = 153600 bytes, the same as
                      // before, so one output size serves the three angles.
                      const int32_t ow = degrees == 90 ? h : w, oh = degrees == 90 ? w : h;
                      auto f = FOLVEX_FUNCTION(folvex_nv21_rotate);
                      return calls(b, [=] {
                        f(degrees, in, w, pixels(w, h), in + pixels(w, h), w, pixels(w, h / 2), w, h, out, ow,
                          pixels(ow, oh), out + pixels(ow, oh), ow, pixels(ow, oh / 2));
                      });
                    }});
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) { return folvex::armcount::runLibraryJobs(argc, argv, &library, jobs); }
