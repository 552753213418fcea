// computeImageStatisticsNative with any sizes and any data array.
#include "fuzz_support.h"

// Each input makes one statistics call on an array near width * height bytes, with pinning and
// result allocation sometimes set to fail. The call must release its pin and return either 8
// floats or null, and null only with a log record.
extern "C" jfloatArray Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_computeImageStatisticsNative(
    JNIEnv*, jclass, jint, jint, jbyteArray);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvex;
  FuzzedDataProvider in(data, size);
  testing::FakeJni jvm;
  fuzzing::QuietLog log;
  const auto [width, height] = fuzzing::takeFrameSize(in);
  jbyteArray frame = fuzzing::takeBytes(jvm, in, "data", fuzzing::areaOf(width, height));
  // Both bools must be true, so about one input in four passes 1 here.
  jvm.failPins(in.ConsumeBool() && in.ConsumeBool() ? 1 : 0);
  jvm.failNewArrays(in.ConsumeIntegralInRange<int>(0, 15) == 0);
  jfloatArray result =
      Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_computeImageStatisticsNative(jvm.env(), nullptr,
                                                                                            width, height, frame);
  fuzzing::checkReleased(jvm);
  if (result == nullptr && log.records() == 0) fuzzing::fail("null result without a log record");
  if (result != nullptr && jvm.floats(result).size() != 8) fuzzing::fail("result is not 8 floats");
  return 0;
}
