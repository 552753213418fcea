// Shared pieces of the fuzz targets: sizes and arrays drawn from the fuzzer's
// bytes, and the checks every native-method call must pass.
//
// Sizes are mostly small (so the routines really run) but every so often any
// 32-bit value; arrays are null, a little short, exact, a little long or of
// any length, so the wrappers' checks meet every kind of bad input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "log/log.h"
#include "support/fake_jni.h"

namespace folvex::fuzzing {

// Counts the log records of a call instead of printing them.
class QuietLog {
 public:
  QuietLog() { setLogSink(&QuietLog::count, this); }
  ~QuietLog() { setLogSink(nullptr, nullptr); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
  int records() const { return records_; }

 private:
  static void count(int, const char*, const char*, void* self) { ++static_cast<QuietLog*>(self)->records_; }
  int records_ = 0;
};

inline jint takeSize(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
      return in.ConsumeIntegral<int32_t>();
    case 1:
      return in.ConsumeIntegralInRange<int32_t>(-8, 0);
    case 2:
      return in.ConsumeIntegralInRange<int32_t>(256, 2100);
    default:
      return in.ConsumeIntegralInRange<int32_t>(1, 64);
  }
}

struct FrameSize {
  jint width;
  jint height;
};

// Both sides of a frame, each from takeSize. Beside a zero side the other is
// capped: every check lets an empty frame through, and the routines still
// step through its rows or columns (two billion empty rows took seconds
// under the sanitizers). With both sides above zero, the arrays' length cap
// bounds the work of every accepted call.
inline FrameSize takeFrameSize(FuzzedDataProvider& in) {
  constexpr jint kEmptyFrameSide = 1 << 16;
  const jint width = takeSize(in);
  const jint height = takeSize(in);
  if (width == 0) return {0, std::min(height, kEmptyFrameSide)};
  if (height == 0) return {std::min(width, kEmptyFrameSide), 0};
  return {width, height};
}

// A length near `wanted` (the length the call needs for its sizes), or any.
inline int64_t takeLength(FuzzedDataProvider& in, int64_t wanted) {
  constexpr int64_t kMax = 1 << 22;  // keeps one call well under a second
  int64_t length;
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      return -1;  // null
    case 1:
      length = in.ConsumeIntegralInRange<int64_t>(0, 4096);
      break;
    case 2:
      length = wanted - in.ConsumeIntegralInRange<int64_t>(1, 16);
      break;
    case 3:
      length = wanted + in.ConsumeIntegralInRange<int64_t>(1, 16);
      break;
    default:
      length = wanted;
      break;
  }
  if (length < 0) length = 0;
  return length > kMax ? kMax : length;
}

inline std::vector<uint8_t> takeBytesOfLength(FuzzedDataProvider& in, int64_t length) {
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(static_cast<size_t>(length));
  // Past the fuzzer's bytes, a repeating ramp keeps the image non-constant.
  for (size_t i = bytes.size(); i < static_cast<size_t>(length); ++i) bytes.push_back(static_cast<uint8_t>(i * 37u));
  return bytes;
}

inline jbyteArray takeBytes(testing::FakeJni& jvm, FuzzedDataProvider& in, const char* name, int64_t wanted) {
  const int64_t length = takeLength(in, wanted);
  if (length < 0) return nullptr;
  return jvm.newBytes(name, takeBytesOfLength(in, length));
}

inline jintArray takeInts(testing::FakeJni& jvm, FuzzedDataProvider& in, const char* name, int64_t wanted) {
  const int64_t length = takeLength(in, wanted);
  if (length < 0) return nullptr;
  const std::vector<uint8_t> bytes = takeBytesOfLength(in, length * 4);
  std::vector<int32_t> ints(static_cast<size_t>(length));
  for (size_t i = 0; i < ints.size(); ++i) {
    ints[i] = static_cast<int32_t>(static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                                   static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                                   static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
  }
  return jvm.newInts(name, std::move(ints));
}

// The pixel count of the sizes, capped far beyond any array so callers can
// scale it without overflow.
inline int64_t areaOf(jint width, jint height) {
  if (width < 0 || height < 0) return 0;
  const int64_t area = static_cast<int64_t>(width) * height;
  return area < (int64_t{1} << 40) ? area : int64_t{1} << 40;
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Every call must leave no array pinned.
inline void checkReleased(const testing::FakeJni& jvm) {
  if (jvm.openPins() != 0) {
    for (const std::string& call : jvm.calls()) std::fprintf(stderr, "  %s\n", call.c_str());
    fail("an array was left pinned");
  }
}

}  // namespace folvex::fuzzing
