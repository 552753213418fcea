// Downsampling and the edge bitmap with any sizes, factors and arrays.
#include "fuzz_support.h"

// Draws one bool to choose between the edge bitmap and downsampling, builds arrays near the
// lengths that call needs, and makes the call once. Both branches set the output and a copy of its
// earlier contents, which the shared checks at the end use. Sizes and factor are drawn before the
// arrays because the wanted lengths come from them.
#define FOLVEX_JNI(name) Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_##name
extern "C" {
void FOLVEX_JNI(downsampleImageNative)(JNIEnv*, jclass, jint, jint, jbyteArray, jint, jbyteArray);
void FOLVEX_JNI(computeEdgeBitmap)(JNIEnv*, jclass, jint, jint, jbyteArray, jbyteArray);
}

namespace {
// Output sides of a downsampling, when the sizes allow one.
int64_t outSide(jint side, jint factor) { return factor >= 1 && side >= 0 ? side / factor : 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvex;
  FuzzedDataProvider in(data, size);
  testing::FakeJni jvm;
  fuzzing::QuietLog log;
  const bool edges = in.ConsumeBool();
  const auto [width, height] = fuzzing::takeFrameSize(in);
  const int64_t area = fuzzing::areaOf(width, height);
  jvm.failPins(in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegralInRange<int>(1, 2) : 0);
  jbyteArray output;
  std::vector<uint8_t> before;
  if (edges) {
    jbyteArray input = fuzzing::takeBytes(jvm, in, "input", area);
    output = fuzzing::takeBytes(jvm, in, "output", area);
    if (output != nullptr) before = jvm.bytesOf(output);
    FOLVEX_JNI(computeEdgeBitmap)(jvm.env(), nullptr, width, height, input, output);
  } else {
    jint factor;
    // Of five draws, one gives any 32-bit factor, one gives -2 to 0 and three give 1 to 9.
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: factor = in.ConsumeIntegral<int32_t>(); break;
      case 1: factor = in.ConsumeIntegralInRange<int32_t>(-2, 0); break;
      default: factor = in.ConsumeIntegralInRange<int32_t>(1, 9); break;
    }
    jbyteArray input = fuzzing::takeBytes(jvm, in, "input", area);
    // 100x50 by factor 8 wants 12 * 6 = 72 bytes; a factor below 1 or a negative side counts as 0,
    // which also avoids dividing by zero.
    output = fuzzing::takeBytes(jvm, in, "output", outSide(width, factor) * outSide(height, factor));
    if (output != nullptr) before = jvm.bytesOf(output);
    FOLVEX_JNI(downsampleImageNative)(jvm.env(), nullptr, width, height, input, factor, output);
  }
  fuzzing::checkReleased(jvm);
  // A log record is taken as the sign that the call was rejected.
  if (log.records() > 0 && output != nullptr && jvm.bytesOf(output) != before) fuzzing::fail("rejected call wrote");
  return 0;
}
