// isBlurredNative with any sizes and any data array.
#include "fuzz_support.h"

extern "C" jboolean Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_isBlurredNative(JNIEnv*, jclass,
                                                                                             jbyteArray, jint, jint);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvex;
  FuzzedDataProvider in(data, size);
  testing::FakeJni jvm;
  fuzzing::QuietLog log;
  const auto [width, height] = fuzzing::takeFrameSize(in);
  jbyteArray frame = fuzzing::takeBytes(jvm, in, "data", fuzzing::areaOf(width, height));
  // Drawn after the frame, so the bytes that shape the frame come first in the input.
  jvm.failPins(in.ConsumeIntegralInRange<int>(0, 9) == 0 ? 1 : 0);
  const jboolean blurred =
      Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_isBlurredNative(jvm.env(), nullptr, frame, width, height);
  fuzzing::checkReleased(jvm);
  // jboolean is an unsigned byte and could carry values other than 0 and 1.
  if (blurred != JNI_FALSE && blurred != JNI_TRUE) fuzzing::fail("verdict is not a boolean");
  // Every rejecting path of the wrapper logs and returns JNI_FALSE, so true together with a record
  // is a contradiction. One call per input means the count needs no earlier snapshot.
  if (blurred == JNI_TRUE && log.records() > 0) fuzzing::fail("a rejected call said blurred");
  return 0;
}
