// Every native method called from many threads at once, each thread on its
// own arrays, must give exactly what a sequential run gives: the blur
// verdict from its pool of workspaces, the bucket distribution and the
// signature, which share static storage, serialised inside the library.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cpu/zeltra_cpu.h"
#include "jni/jni_test_util.h"
#include "support/fake_jni.h"
#include "support/threads.h"

// Checks a set of JNI image routines for results that change when calls overlap. Each job builds
// its input from an integer seed, calls one routine through a fake JVM and flattens the result to
// bytes, so one comparison serves every return type. The test first runs all jobs for all seeds on
// one thread and keeps the bytes, then starts one thread per seed that repeats the jobs in a
// shifted order and compares. The signature call depends on state left by an earlier distribution
// call, so it is checked for membership in a set of known results instead of equality.
FOLVEX_DECLARE_JNI(jfloatArray, computeImageStatisticsNative, jint, jint, jbyteArray);
FOLVEX_DECLARE_JNI(jintArray, getBucketDistributionNative, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(jintArray, computeSignatureNative, jbyteArray, jint, jint, jintArray);
FOLVEX_DECLARE_JNI(jint, diffSignatureNative, jintArray, jintArray);
FOLVEX_DECLARE_JNI(void, convertYUV420SPToARGB8888, jbyteArray, jintArray, jint, jint, jboolean);
FOLVEX_DECLARE_JNI(void, convertYUV420SPToRGB565, jbyteArray, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(void, convertARGB8888ToYUV420SP, jintArray, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(void, convertRGB565ToYUV420SP, jbyteArray, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(void, downsampleImageNative, jint, jint, jbyteArray, jint, jbyteArray);
FOLVEX_DECLARE_JNI(void, computeEdgeBitmap, jint, jint, jbyteArray, jbyteArray);
FOLVEX_DECLARE_JNI(jboolean, isBlurredNative, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(void, mirrorX, jint, jint, jbyteArray);
FOLVEX_DECLARE_JNI(void, rotateYuvFrame, jint, jint, jint, jbyteArray, jbyteArray);

namespace folvex {
namespace {

using testing::FakeJni;
using Bytes = std::vector<uint8_t>;

// Also the number of seeds: thread t uses seed t, and the expected results are indexed the same
// way.
constexpr int kThreads = 8;
constexpr int kRounds = 6;

// A frame that differs per seed, with edges and gradients so every routine
// has real work.
Bytes frameBytes(int32_t width, int seed, int64_t length) {
  Bytes frame(static_cast<size_t>(length));
  for (int64_t i = 0; i < length; ++i) {
    const int64_t x = i % width, y = i / width;
    // A checkerboard with cells 7 + seed wide and 5 + seed high. With seed 0, x = 0, y = 0 falls
    // in a dark cell and gives 30, while x = 7, y = 0 falls in a bright one and gives 200 - 7 =
    // 193. Bright values stay within 161 to 200 and dark ones within 30 to 79, so the cast to a
    // byte loses nothing.
    const int64_t band = ((x / (7 + seed)) + (y / (5 + seed))) & 1;
    frame[static_cast<size_t>(i)] = static_cast<uint8_t>(band ? 200 - (x + seed) % 40 : 30 + (y * 3 + seed) % 50);
  }
  return frame;
}

std::vector<int32_t> argbPixels(int32_t width, int32_t height, int seed) {
  std::vector<int32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Unsigned arithmetic, so the product wraps instead of overflowing a signed int. The top byte
    // varies along with the other three.
    const uint32_t v = static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(seed) * 40503u;
    pixels[i] = static_cast<int32_t>(v);
  }
  return pixels;
}

Bytes asBytes(const std::vector<int32_t>& v) {
  Bytes out(v.size() * 4);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());
  return out;
}
// Comparing floats as bytes demands bit-identical results: 0.0 and -0.0 differ, and a NaN matches
// a NaN with the same bits.
Bytes asBytes(const std::vector<float>& v) {
  Bytes out(v.size() * 4);
  if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());
  return out;
}

// One native-method call on arrays made from a seed; returns what the call
// produced, as bytes.
struct Job {
  const char* name;
  // The lambdas stored here capture nothing, so threads can share one Job; what varies comes in
  // through the thread's own FakeJni and the seed.
  std::function<Bytes(FakeJni&, int seed)> run;
};

constexpr int32_t kW = 320, kH = 240;
// 320 * 240 * 3 / 2 = 115200 bytes: 76800 of luma, then 38400 of chroma.
constexpr int64_t kNv21 = int64_t{kW} * kH * 3 / 2;

std::vector<Job> jobs() {
  return {
      {"computeImageStatisticsNative",
       [](FakeJni& jvm, int seed) {
         jbyteArray data = jvm.newBytes("data", frameBytes(kW, seed, int64_t{kW} * kH));
         jfloatArray r = FOLVEX_JNI_NAME(computeImageStatisticsNative)(jvm.env(), nullptr, kW, kH, data);
         // A null return becomes an empty vector, so a call that fails only under concurrency
         // shows up as a mismatch instead of a crash.
         return r ? asBytes(jvm.floats(r)) : Bytes();
       }},
      {"isBlurredNative",
       [](FakeJni& jvm, int seed) {
         jbyteArray data = jvm.newBytes("data", frameBytes(kW, seed, int64_t{kW} * kH));
         // The braces make a one-element vector holding the verdict; parentheses would use the
         // verdict as the length.
         return Bytes{FOLVEX_JNI_NAME(isBlurredNative)(jvm.env(), nullptr, data, kW, kH)};
       }},
      {"getBucketDistributionNative",
       [](FakeJni& jvm, int seed) {
         // Must be the same frame that distributionThenSignature builds for this seed. This job
         // may run on another thread between that function's two calls, and the signature then has
         // to be one of the known set.
         jbyteArray data = jvm.newBytes("data", frameBytes(kW, seed, int64_t{kW} * kH));
         jintArray r = FOLVEX_JNI_NAME(getBucketDistributionNative)(jvm.env(), nullptr, data, kW, kH);
         return r ? asBytes(jvm.ints(r)) : Bytes();
       }},
      {"diffSignatureNative",
       [](FakeJni& jvm, int seed) {
         std::vector<int32_t> a(33), b(33);
         for (int i = 0; i < 33; ++i) {
           a[i] = (i * 7 + seed) % 50;
           b[i] = (i * 3 + 2 * seed) % 50;
         }
         a[32] = 900 + seed;
         const jint d = FOLVEX_JNI_NAME(diffSignatureNative)(jvm.env(), nullptr, jvm.newInts("a", a),
                                                             jvm.newInts("b", b));
         return asBytes(std::vector<int32_t>{d});
       }},
      {"convertYUV420SPToARGB8888",
       [](FakeJni& jvm, int seed) {
         // Odd seeds ask for half size in each direction, so the output holds 320 * 240 / 4 =
         // 19200 pixels instead of 76800.
         const bool half = seed % 2 == 1;
         jbyteArray in = jvm.newBytes("input", frameBytes(kW, seed, kNv21));
         jintArray out = jvm.newInts("output", std::vector<int32_t>(half ? kW * kH / 4 : kW * kH));
         FOLVEX_JNI_NAME(convertYUV420SPToARGB8888)(jvm.env(), nullptr, in, out, kW, kH, half);
         return asBytes(jvm.ints(out));
       }},
      {"convertYUV420SPToRGB565",
       [](FakeJni& jvm, int seed) {
         jbyteArray in = jvm.newBytes("input", frameBytes(kW, seed, kNv21));
         jbyteArray out = jvm.newBytes("output", Bytes(kW * kH * 2));
         FOLVEX_JNI_NAME(convertYUV420SPToRGB565)(jvm.env(), nullptr, in, out, kW, kH);
         return jvm.bytes(out);
       }},
      {"convertARGB8888ToYUV420SP",
       [](FakeJni& jvm, int seed) {
         jintArray in = jvm.newInts("input", argbPixels(kW, kH, seed));
         jbyteArray out = jvm.newBytes("output", Bytes(kNv21));
         FOLVEX_JNI_NAME(convertARGB8888ToYUV420SP)(jvm.env(), nullptr, in, out, kW, kH);
         return jvm.bytes(out);
       }},
      {"convertRGB565ToYUV420SP",
       [](FakeJni& jvm, int seed) {
         // Two bytes per pixel, while the pattern still wraps every 320 bytes, so one 640-byte
         // pixel row covers two pattern rows.
         jbyteArray in = jvm.newBytes("input", frameBytes(kW, seed + 3, int64_t{kW} * kH * 2));
         jbyteArray out = jvm.newBytes("output", Bytes(kNv21));
         FOLVEX_JNI_NAME(convertRGB565ToYUV420SP)(jvm.env(), nullptr, in, out, kW, kH);
         return jvm.bytes(out);
       }},
      {"downsampleImageNative",
       [](FakeJni& jvm, int seed) {
         // Factors 2 and 4 in turn, so the vector path of 4 runs too.
         const jint factor = seed % 2 == 0 ? 4 : 2;
         jbyteArray in = jvm.newBytes("input", frameBytes(kW, seed, int64_t{kW} * kH));
         // 80 * 60 = 4800 bytes for factor 4, 160 * 120 = 19200 for factor 2.
         jbyteArray out = jvm.newBytes("output", Bytes((kW / factor) * (kH / factor)));
         FOLVEX_JNI_NAME(downsampleImageNative)(jvm.env(), nullptr, kW, kH, in, factor, out);
         return jvm.bytes(out);
       }},
      {"computeEdgeBitmap",
       [](FakeJni& jvm, int seed) {
         jbyteArray in = jvm.newBytes("input", frameBytes(kW, seed, int64_t{kW} * kH));
         jbyteArray out = jvm.newBytes("output", Bytes(kW * kH));
         FOLVEX_JNI_NAME(computeEdgeBitmap)(jvm.env(), nullptr, kW, kH, in, out);
         return jvm.bytes(out);
       }},
      {"mirrorX",
       [](FakeJni& jvm, int seed) {
         // The routine works in place, so this array is both input and result; building it anew on
         // each call keeps one run from mirroring the output of another.
         jbyteArray frame = jvm.newBytes("frame", frameBytes(kW, seed, kNv21));
         FOLVEX_JNI_NAME(mirrorX)(jvm.env(), nullptr, kW, kH, frame);
         return jvm.bytes(frame);
       }},
      {"rotateYuvFrame",
       [](FakeJni& jvm, int seed) {
         // Seeds 0, 3 and 6 give 0 degrees, 1, 4 and 7 give 90, and 2 and 5 give 180. One output
         // size serves all three, since a quarter turn only swaps width and height.
         const jint rotation = seed % 3 == 0 ? 0 : seed % 3 == 1 ? 90 : 180;
         jbyteArray in = jvm.newBytes("input", frameBytes(kW, seed, kNv21));
         jbyteArray out = jvm.newBytes("output", Bytes(kNv21));
         FOLVEX_JNI_NAME(rotateYuvFrame)(jvm.env(), nullptr, rotation, kW, kH, in, out);
         return jvm.bytes(out);
       }},
  };
}

// The signature describes whichever frame's distribution ran last, so under
// concurrency it must be the signature of one of the frames, never a mix.
Bytes distributionThenSignature(FakeJni& jvm, int seed) {
  jbyteArray data = jvm.newBytes("data", frameBytes(kW, seed, int64_t{kW} * kH));
  // Called for the state it leaves behind, so its return value is dropped. Another thread's
  // distribution can still land before the next call.
  FOLVEX_JNI_NAME(getBucketDistributionNative)(jvm.env(), nullptr, data, kW, kH);
  jintArray r = FOLVEX_JNI_NAME(computeSignatureNative)(jvm.env(), nullptr, data, kW, kH, nullptr);
  return r ? asBytes(jvm.ints(r)) : Bytes();
}

TEST(ConcurrentCalls, EveryMethodGivesItsSequentialResult) {
  FOLVEX_REQUIRE_THREADS();
  const std::vector<Job> all = jobs();
  // Sequential results, per job and seed (a seed per thread).
  std::vector<std::vector<Bytes>> expected(all.size(), std::vector<Bytes>(kThreads));
  std::set<Bytes> signatures;
  {
    FakeJni jvm;
    for (size_t j = 0; j < all.size(); ++j) {
      for (int seed = 0; seed < kThreads; ++seed) expected[j][seed] = all[j].run(jvm, seed);
    }
    for (int seed = 0; seed < kThreads; ++seed) signatures.insert(distributionThenSignature(jvm, seed));
  }
  // Stops the test before any thread starts if two seeds share a signature, or if several calls
  // returned null and collapsed into one empty entry.
  ASSERT_EQ(signatures.size(), static_cast<size_t>(kThreads)) << "frames must have distinct signatures";

  std::atomic<int> waiting{kThreads};
  std::atomic<int> mismatches{0};
  // One slot per thread, sized up front and never resized, so each thread writes its own element
  // without a lock. The features vector works the same way.
  std::vector<std::string> failures(kThreads);
  std::vector<uint64_t> features(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      FakeJni jvm;
      // Start together, so the first CPU query (and its once-only detection)
      // races on every thread.
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      features[t] = zeltra_getCpuFeatures();
      for (int round = 0; round < kRounds; ++round) {
        // The extra slot, with index all.size(), stands for the signature check, which has no
        // entry in the job list.
        for (size_t k = 0; k < all.size() + 1; ++k) {
          // Each thread walks the jobs in its own order.
          const size_t j = (k * 3 + static_cast<size_t>(t) + static_cast<size_t>(round)) % (all.size() + 1);
          if (j == all.size()) {
            // The set is no longer modified once threads run, so concurrent lookups need no lock.
            if (signatures.count(distributionThenSignature(jvm, t)) == 0) {
              ++mismatches;
              failures[t] += " computeSignatureNative";
            }
          } else if (all[j].run(jvm, t) != expected[j][t]) {
            ++mismatches;
            failures[t] += std::string(" ") + all[j].name;
          }
        }
      }
    });
  }
  // Joining comes before the checks because failures and features are plain data, readable here
  // only after their writers have finished.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(failures[t].empty()) << "thread " << t << ":" << failures[t];
    EXPECT_EQ(features[t], zeltra_getCpuFeatures());
  }
}

}  // namespace
}  // namespace folvex
