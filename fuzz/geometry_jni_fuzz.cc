// mirrorX and rotateYuvFrame with any sizes, rotations and arrays, one array
// as both input and output included, pinned as copies or in place.
#include "fuzz_support.h"

// Each input becomes one rotateYuvFrame or one mirrorX call on a fake JVM whose pinning mode is
// drawn first. Both want a frame of area * 3 / 2 bytes. The array the call writes is copied
// beforehand, and if the call logs anything its bytes must still match; either way no array may
// stay pinned.
#define FOLVEX_JNI(name) Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_##name
extern "C" {
void FOLVEX_JNI(mirrorX)(JNIEnv*, jclass, jint, jint, jbyteArray);
void FOLVEX_JNI(rotateYuvFrame)(JNIEnv*, jclass, jint, jint, jint, jbyteArray, jbyteArray);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvex;
  FuzzedDataProvider in(data, size);
  testing::FakeJni jvm;
  fuzzing::QuietLog log;
  jvm.pinInPlace(in.ConsumeBool());
  const bool rotate = in.ConsumeBool();
  const auto [width, height] = fuzzing::takeFrameSize(in);
  const int64_t frameBytes = fuzzing::areaOf(width, height) * 3 / 2;
  jvm.failPins(in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegralInRange<int>(1, 2) : 0);
  if (rotate) {
    jint rotation;
    // One draw in five is any 32-bit value; the rest are 0, 90 and 180, with 180 twice as likely
    // as the other two.
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: rotation = in.ConsumeIntegral<int32_t>(); break;
      case 1: rotation = 0; break;
      case 2: rotation = 90; break;
      default: rotation = 180; break;
    }
    jbyteArray input = fuzzing::takeBytes(jvm, in, "input", frameBytes);
    // About one time in six the output is the input object itself, null included.
    jbyteArray output = in.ConsumeIntegralInRange<int>(0, 5) == 0 ? input : fuzzing::takeBytes(jvm, in, "output", frameBytes);
    const std::vector<uint8_t> before = output != nullptr ? jvm.bytesOf(output) : std::vector<uint8_t>();
    FOLVEX_JNI(rotateYuvFrame)(jvm.env(), nullptr, rotation, width, height, input, output);
    if (log.records() > 0 && output != nullptr && jvm.bytesOf(output) != before) fuzzing::fail("rejected call wrote");
  } else {
    jbyteArray frame = fuzzing::takeBytes(jvm, in, "frame", frameBytes);
    // mirrorX works in place, so this one array is both its input and the output to check.
    const std::vector<uint8_t> before = frame != nullptr ? jvm.bytesOf(frame) : std::vector<uint8_t>();
    FOLVEX_JNI(mirrorX)(jvm.env(), nullptr, width, height, frame);
    if (log.records() > 0 && frame != nullptr && jvm.bytesOf(frame) != before) fuzzing::fail("rejected call wrote");
  }
  fuzzing::checkReleased(jvm);
  return 0;
}
