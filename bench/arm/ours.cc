// Counts each native method of the shipped library, called through its
// exported entry point as a Java VM would, with a JNI table that pins arrays
// in place (so the count holds the method's checks, pins and routine, and
// none of the table's own work).
//
// folvex_armcount LIBRARY [options of runJobs]
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/arm/jobs.h"
#include "bench/arm/pinning_jni.h"
#include "bench/frames.h"

namespace {

using folvex::armcount::Calls;
using folvex::armcount::Job;
using folvex::armcount::PinningJni;

// Filled in by runLibraryJobs through the pointer from main before the job list is built. The
// input conversions and the set-ups all look their methods up through it.
void* library;

// The name is the Java method's own; the JNI prefix for its package and class is added here. The
// Function type is taken on trust by the cast: each alias below has to match the native method's
// parameters in number, order and type, as neither the compiler nor the lookup can notice a
// difference.
template <class Function>
Function method(const char* name) {
  return reinterpret_cast<Function>(
      folvex::armcount::exportedSymbol(library, std::string("Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_") + name));
}

using GreyToBool = jboolean(JNICALL*)(JNIEnv*, jclass, jbyteArray, jint, jint);
using SizesGreyToFloats = jfloatArray(JNICALL*)(JNIEnv*, jclass, jint, jint, jbyteArray);
using GreyToInts = jintArray(JNICALL*)(JNIEnv*, jclass, jbyteArray, jint, jint);
using Signature = jintArray(JNICALL*)(JNIEnv*, jclass, jbyteArray, jint, jint, jintArray);
using Distance = jint(JNICALL*)(JNIEnv*, jclass, jintArray, jintArray);
using Downsample = void(JNICALL*)(JNIEnv*, jclass, jint, jint, jbyteArray, jint, jbyteArray);
using EdgeBitmap = void(JNICALL*)(JNIEnv*, jclass, jint, jint, jbyteArray, jbyteArray);
using BytesToBytes = void(JNICALL*)(JNIEnv*, jclass, jbyteArray, jbyteArray, jint, jint);
using Nv21ToArgb = void(JNICALL*)(JNIEnv*, jclass, jbyteArray, jintArray, jint, jint, jboolean);
using ArgbToNv21 = void(JNICALL*)(JNIEnv*, jclass, jintArray, jbyteArray, jint, jint);
using Mirror = void(JNICALL*)(JNIEnv*, jclass, jint, jint, jbyteArray);
using Rotate = void(JNICALL*)(JNIEnv*, jclass, jint, jint, jint, jbyteArray, jbyteArray);

// The factors are widened first, so the multiplication is done in size_t. The result counts
// elements: bytes for a grey frame, ints for an ARGB one.
size_t pixels(int32_t w, int32_t h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }
std::vector<uint8_t> grey(int32_t w, int32_t h) { return folvex::bench::greyFrame(w, h); }
// The luma rows and the half-height interleaved chroma rows share the width, so a grey frame half
// as high again has the right layout: 640x480 becomes 720 rows, 460800 bytes.
std::vector<uint8_t> nv21(int32_t w, int32_t h) { return folvex::bench::greyFrame(w, h * 3 / 2); }

// Every job's arrays live in its own table, dropped with the job.
struct Arrays {
  PinningJni jni;
  JNIEnv* env() { return jni.env(); }
};

// Before each call the arrays that earlier calls created go back to the
// table's pool (uncounted).
Calls calls(std::shared_ptr<Arrays> arrays, std::function<void(JNIEnv*)> call,
            std::function<void(JNIEnv*)> prepare = nullptr) {
  Calls c;
  // The job's lambda holds bare array handles, which own nothing. Capturing the shared_ptr here
  // keeps the table behind them alive for as long as the Calls exists.
  c.call = [arrays, call] { call(arrays->env()); };
  // Set for every job, even one without a prepare step of its own, since the recycling has to
  // happen before each call. It comes first, so that arrays made by the job's prepare are not
  // handed back before the counted call. The inputs a set-up makes with newBytes and newInts are
  // used again by call after call, so they must survive it.
  c.prepare = [arrays, prepare] {
    arrays->jni.recycle();
    if (prepare) prepare(arrays->env());
  };
  return c;
}

// ARGB8888 and RGB565 inputs: the NV21 test frame through the library's own conversions.
std::vector<int32_t> argbFrame(int32_t w, int32_t h) {
  // A table of its own, separate from that of the job that will use the frame, and gone on return.
  Arrays a;
  jbyteArray in = a.jni.newBytes(nv21(w, h));
  jintArray out = a.jni.newInts(std::vector<int32_t>(pixels(w, h)));
  // The null stands for the class argument of a static native method. JNI_FALSE asks for the full
  // size, hence an output of one int per pixel.
  method<Nv21ToArgb>("convertYUV420SPToARGB8888")(a.env(), nullptr, in, out, w, h, JNI_FALSE);
  // Returns the contents and not the handle, which would dangle once a is destroyed.
  return a.jni.ints(out);
}

std::vector<uint8_t> rgb565Frame(int32_t w, int32_t h) {
  Arrays a;
  jbyteArray in = a.jni.newBytes(nv21(w, h));
  // RGB565 is handed over as a byte array, at two bytes per pixel: 614400 for 640x480.
  jbyteArray out = a.jni.newBytes(std::vector<uint8_t>(pixels(w, h) * 2));
  method<BytesToBytes>("convertYUV420SPToRGB565")(a.env(), nullptr, in, out, w, h);
  return a.jni.bytes(out);
}

// Each entry's set-up makes its arrays, looks up its method and returns the lambda to be counted,
// so allocation and lookup stay out of the count. Results of the counted calls are dropped; the
// arrays that hold them are reclaimed by the recycling in calls().
std::vector<Job> jobs() {
  std::vector<Job> list;
  list.push_back({"blur_verdict", "isBlurredNative", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    jbyteArray data = a->jni.newBytes(grey(w, h));
                    auto f = method<GreyToBool>("isBlurredNative");
                    // The handles, sizes and function pointer are copied into the lambda, because
                    // the set-up's locals are gone when it runs.
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, data, w, h); });
                  }});
  list.push_back({"statistics", "computeImageStatisticsNative", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    jbyteArray data = a->jni.newBytes(grey(w, h));
                    auto f = method<SizesGreyToFloats>("computeImageStatisticsNative");
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, w, h, data); });
                  }});
  list.push_back({"bucket_distribution", "getBucketDistributionNative", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    jbyteArray data = a->jni.newBytes(grey(w, h));
                    auto f = method<GreyToInts>("getBucketDistributionNative");
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, data, w, h); });
                  }});
  // The signature reads what the distribution of the same frame left, so
  // each counted call follows an uncounted distribution call.
  list.push_back({"signature", "computeSignatureNative", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    jbyteArray data = a->jni.newBytes(grey(w, h));
                    // Passed as the last argument of each counted call, where the
                    // signature_distance job passes null and works with the returned array.
                    jintArray reuse = a->jni.newInts(std::vector<int32_t>(33));
                    auto distribution = method<GreyToInts>("getBucketDistributionNative");
                    auto f = method<Signature>("computeSignatureNative");
                    return calls(
                        a, [=](JNIEnv* env) { f(env, nullptr, data, w, h, reuse); },
                        [=](JNIEnv* env) { distribution(env, nullptr, data, w, h); });
                  }});
  // Two signatures of frames that differ (the second one mirrored), copied
  // out of the arrays the method made: those go back to the table's pool,
  // zeroed, before every counted call, and a zero signature has no divisor.
  list.push_back({"signature_distance", "diffSignatureNative", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    std::vector<uint8_t> frame = nv21(w, h);
                    jbyteArray data = a->jni.newBytes(frame);
                    auto distribution = method<GreyToInts>("getBucketDistributionNative");
                    auto signature = method<Signature>("computeSignatureNative");
                    // The signature call has to come directly after the distribution of the frame
                    // it describes. The order here is distribution, signature, mirror, and then
                    // distribution and signature again.
                    distribution(a->env(), nullptr, data, w, h);
                    // Wrapping the copy in newInts makes it one of the job's own arrays, which
                    // stays filled through the recycling before each call.
                    jintArray first = a->jni.newInts(a->jni.ints(signature(a->env(), nullptr, data, w, h, nullptr)));
                    // Mirrors data in place, so the first signature must have been taken by now.
                    // What the earlier distribution left still describes the unmirrored frame,
                    // hence the second distribution below.
                    method<Mirror>("mirrorX")(a->env(), nullptr, w, h, data);
                    distribution(a->env(), nullptr, data, w, h);
                    jintArray second = a->jni.newInts(a->jni.ints(signature(a->env(), nullptr, data, w, h, nullptr)));
                    auto f = method<Distance>("diffSignatureNative");
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, first, second); });
                  }});
  for (int32_t factor : {2, 4}) {
    list.push_back({"downsample" + std::to_string(factor), "downsampleImageNative", [factor](int32_t w, int32_t h) {
                      // The loop's factor is captured by value, since the set-up runs after the
                      // loop is over.
                      auto a = std::make_shared<Arrays>();
                      jbyteArray in = a->jni.newBytes(grey(w, h));
                      // Both sides round up, so a remainder at the edge still gets a pixel: 1080
                      // rows at factor 4 give 1083 / 4 = 270, and 1082 rows would give 1085 / 4 =
                      // 271.
                      const size_t out = pixels((w + factor - 1) / factor, (h + factor - 1) / factor);
                      jbyteArray output = a->jni.newBytes(std::vector<uint8_t>(out));
                      auto f = method<Downsample>("downsampleImageNative");
                      return calls(a, [=](JNIEnv* env) { f(env, nullptr, w, h, in, factor, output); });
                    }});
  }
  list.push_back({"edge_bitmap", "computeEdgeBitmap", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    jbyteArray in = a->jni.newBytes(grey(w, h));
                    // One output byte per input pixel, allocated once in the set-up and
                    // overwritten by each call.
                    jbyteArray out = a->jni.newBytes(std::vector<uint8_t>(pixels(w, h)));
                    auto f = method<EdgeBitmap>("computeEdgeBitmap");
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, w, h, in, out); });
                  }});
  list.push_back({"nv21_to_argb", "convertYUV420SPToARGB8888", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    jbyteArray in = a->jni.newBytes(nv21(w, h));
                    jintArray out = a->jni.newInts(std::vector<int32_t>(pixels(w, h)));
                    auto f = method<Nv21ToArgb>("convertYUV420SPToARGB8888");
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, in, out, w, h, JNI_FALSE); });
                  }});
  list.push_back({"nv21_to_argb_half", "convertYUV420SPToARGB8888 (half size)", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    jbyteArray in = a->jni.newBytes(nv21(w, h));
                    // Here the sides round down, unlike in the downsample jobs: 1920x1080 gives
                    // 960x540, or 518400 ints.
                    jintArray out = a->jni.newInts(std::vector<int32_t>(pixels(w / 2, h / 2)));
                    auto f = method<Nv21ToArgb>("convertYUV420SPToARGB8888");
                    // The sizes passed are those of the source frame; JNI_TRUE alone selects the
                    // half-size output. It is the same native method as in the job above, which is
                    // why the label tells them apart.
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, in, out, w, h, JNI_TRUE); });
                  }});
  list.push_back({"nv21_to_rgb565", "convertYUV420SPToRGB565", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    jbyteArray in = a->jni.newBytes(nv21(w, h));
                    jbyteArray out = a->jni.newBytes(std::vector<uint8_t>(pixels(w, h) * 2));
                    auto f = method<BytesToBytes>("convertYUV420SPToRGB565");
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, in, out, w, h); });
                  }});
  list.push_back({"argb_to_nv21", "convertARGB8888ToYUV420SP", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    // The frame is converted in a table that is dropped before this line ends, so
                    // the job's own table holds just its input and output.
                    jintArray in = a->jni.newInts(argbFrame(w, h));
                    // Luma plus half as many chroma bytes: 307200 * 3 / 2 = 460800 for 640x480.
                    jbyteArray out = a->jni.newBytes(std::vector<uint8_t>(pixels(w, h) * 3 / 2));
                    auto f = method<ArgbToNv21>("convertARGB8888ToYUV420SP");
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, in, out, w, h); });
                  }});
  list.push_back({"rgb565_to_nv21", "convertRGB565ToYUV420SP", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    // The input is a byte array like the output, so this job shares the
                    // BytesToBytes type with the opposite conversion.
                    jbyteArray in = a->jni.newBytes(rgb565Frame(w, h));
                    jbyteArray out = a->jni.newBytes(std::vector<uint8_t>(pixels(w, h) * 3 / 2));
                    auto f = method<BytesToBytes>("convertRGB565ToYUV420SP");
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, in, out, w, h); });
                  }});
  list.push_back({"mirror", "mirrorX", [](int32_t w, int32_t h) {
                    auto a = std::make_shared<Arrays>();
                    // Input and output are the same array, so each call works on what the last one
                    // left.
                    jbyteArray frame = a->jni.newBytes(nv21(w, h));
                    auto f = method<Mirror>("mirrorX");
                    return calls(a, [=](JNIEnv* env) { f(env, nullptr, w, h, frame); });
                  }});
  for (int32_t degrees : {0, 90, 180}) {
    list.push_back({"rotate" + std::to_string(degrees), "rotateYuvFrame", [degrees](int32_t w, int32_t h) {
                      auto a = std::make_shared<Arrays>();
                      jbyteArray in = a->jni.newBytes(nv21(w, h));
                      // Turning a frame does not change its byte count, so one size fits the three
                      // angles, including 90 degrees, where width and height swap.
                      jbyteArray out = a->jni.newBytes(std::vector<uint8_t>(pixels(w, h) * 3 / 2));
                      auto f = method<Rotate>("rotateYuvFrame");
                      // The width and height are the source's; unlike the C function in capi.cc,
                      // the method is given no output dimensions.
                      return calls(a, [=](JNIEnv* env) { f(env, nullptr, degrees, w, h, in, out); });
                    }});
  }
  return list;
}

}  // namespace

// The job list goes in as a function, not as a finished vector, and the value returned becomes the
// exit status.
int main(int argc, char** argv) { return folvex::armcount::runLibraryJobs(argc, argv, &library, jobs); }
