// The four colour-conversion methods with any sizes, flags and arrays.
#include "fuzz_support.h"

// Each input is decoded into one call of one conversion: the method, the sizes, the half flag and
// the pin setting are drawn first, then the arrays whose wanted lengths depend on them. The output
// array is copied before the call. Afterwards no array may still be pinned, and a call that logged
// anything must have left the output as it was. The order of the draws gives saved inputs their
// meaning, so moving one changes what they test.
#define FOLVEX_JNI(name) Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_##name
extern "C" {
// C linkage carries no parameter types, so the linker accepts a declaration that disagrees with
// its definition; keep these in step by hand.
void FOLVEX_JNI(convertYUV420SPToARGB8888)(JNIEnv*, jclass, jbyteArray, jintArray, jint, jint, jboolean);
void FOLVEX_JNI(convertYUV420SPToRGB565)(JNIEnv*, jclass, jbyteArray, jbyteArray, jint, jint);
void FOLVEX_JNI(convertARGB8888ToYUV420SP)(JNIEnv*, jclass, jintArray, jbyteArray, jint, jint);
void FOLVEX_JNI(convertRGB565ToYUV420SP)(JNIEnv*, jclass, jbyteArray, jbyteArray, jint, jint);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvex;
  FuzzedDataProvider in(data, size);
  testing::FakeJni jvm;
  fuzzing::QuietLog log;
  const int method = in.ConsumeIntegralInRange<int>(0, 3);
  const auto [width, height] = fuzzing::takeFrameSize(in);
  const int64_t area = fuzzing::areaOf(width, height);
  // One byte of luma per pixel plus half as much chroma: 4x4 needs 16 + 8 = 24. areaOf caps at
  // 2^40, so the scaling cannot overflow.
  const int64_t frameBytes = area * 3 / 2;
  const bool half = in.ConsumeBool();
  jvm.failPins(in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegralInRange<int>(1, 2) : 0);

  jarray output = nullptr;
  std::vector<uint8_t> before;
  switch (method) {
    case 0: {
      jbyteArray frame = fuzzing::takeBytes(jvm, in, "input", frameBytes);
      // At half size both sides halve, so 6x4 = 24 pixels want 24 / 4 = 6 ints.
      jintArray argb = fuzzing::takeInts(jvm, in, "output", half ? area / 4 : area);
      output = argb;
      if (argb != nullptr) before = jvm.bytesOf(argb);
      FOLVEX_JNI(convertYUV420SPToARGB8888)(jvm.env(), nullptr, frame, argb, width, height, half ? JNI_TRUE : JNI_FALSE);
      break;
    }
    case 1: {
      jbyteArray frame = fuzzing::takeBytes(jvm, in, "input", frameBytes);
      jbyteArray rgb = fuzzing::takeBytes(jvm, in, "output", area * 2);
      output = rgb;
      if (rgb != nullptr) before = jvm.bytesOf(rgb);
      FOLVEX_JNI(convertYUV420SPToRGB565)(jvm.env(), nullptr, frame, rgb, width, height);
      break;
    }
    case 2: {
      jintArray argb = fuzzing::takeInts(jvm, in, "input", area);
      jbyteArray frame = fuzzing::takeBytes(jvm, in, "output", frameBytes);
      output = frame;
      if (frame != nullptr) before = jvm.bytesOf(frame);
      FOLVEX_JNI(convertARGB8888ToYUV420SP)(jvm.env(), nullptr, argb, frame, width, height);
      break;
    }
    default: {
      jbyteArray rgb = fuzzing::takeBytes(jvm, in, "input", area * 2);
      jbyteArray frame = fuzzing::takeBytes(jvm, in, "output", frameBytes);
      output = frame;
      if (frame != nullptr) before = jvm.bytesOf(frame);
      FOLVEX_JNI(convertRGB565ToYUV420SP)(jvm.env(), nullptr, rgb, frame, width, height);
      break;
    }
  }
  fuzzing::checkReleased(jvm);
  // A rejected call writes nothing.
  if (log.records() > 0 && output != nullptr && jvm.bytesOf(output) != before) fuzzing::fail("rejected call wrote");
  return 0;
}
