// The scene-change methods: distributions and signatures of frames of any
// size, reuse arrays of any length, signature arrays of any length and content.
#include "fuzz_support.h"

// Pastes the method name into the full exported symbol, so each declaration below links to the
// wrapper of that name. With C linkage the parameter types are not part of the symbol: a list that
// drifts from the wrapper's would still link and pass wrong arguments.
#define FOLVEX_JNI(name) Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_##name
extern "C" {
jintArray FOLVEX_JNI(getBucketDistributionNative)(JNIEnv*, jclass, jbyteArray, jint, jint);
jintArray FOLVEX_JNI(computeSignatureNative)(JNIEnv*, jclass, jbyteArray, jint, jint, jintArray);
jint FOLVEX_JNI(diffSignatureNative)(JNIEnv*, jclass, jintArray, jintArray);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvex;
  FuzzedDataProvider in(data, size);
  testing::FakeJni jvm;
  fuzzing::QuietLog log;
  // A few calls in a row, as a capture loop makes them.
  for (int call = in.ConsumeIntegralInRange<int>(1, 4); call > 0 && in.remaining_bytes() > 0; --call) {
    // Both failure switches are set again on every pass, so a failure armed for one call is
    // replaced before the next.
    jvm.failPins(in.ConsumeIntegralInRange<int>(0, 9) == 0 ? 1 : 0);
    jvm.failNewArrays(in.ConsumeIntegralInRange<int>(0, 15) == 0);
    // The log runs across the whole loop, so a null result is judged against the count taken just
    // before its own call.
    const int before = log.records();
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: {
        const auto [width, height] = fuzzing::takeFrameSize(in);
        jbyteArray frame = fuzzing::takeBytes(jvm, in, "data", fuzzing::areaOf(width, height));
        jintArray counts = FOLVEX_JNI(getBucketDistributionNative)(jvm.env(), nullptr, frame, width, height);
        if (counts == nullptr && log.records() == before) fuzzing::fail("null distribution without a log record");
        if (counts != nullptr && jvm.ints(counts).size() != 16) fuzzing::fail("distribution is not 16 counts");
        break;
      }
      case 1: {
        const auto [width, height] = fuzzing::takeFrameSize(in);
        jbyteArray frame = fuzzing::takeBytes(jvm, in, "data", fuzzing::areaOf(width, height));
        jintArray reuse = fuzzing::takeInts(jvm, in, "reuse", 33);
        // Copied before the call, because the comparison below needs the contents as they were.
        const std::vector<uint8_t> reuseBefore = reuse != nullptr ? jvm.bytesOf(reuse) : std::vector<uint8_t>();
        jintArray signature = FOLVEX_JNI(computeSignatureNative)(jvm.env(), nullptr, frame, width, height, reuse);
        if (signature == nullptr && log.records() == before) fuzzing::fail("null signature without a log record");
        if (signature != nullptr && jvm.ints(signature).size() != 33) fuzzing::fail("signature is not 33 entries");
        // The wrapper takes the reuse array only at exactly 33 entries. At 32 or 40 a new array
        // comes back, and a failed call gives null; in these cases the passed array must keep its
        // bytes.
        if (reuse != nullptr && signature != reuse && jvm.bytesOf(reuse) != reuseBefore)
          fuzzing::fail("a reuse array that was not returned was written");
        break;
      }
      default: {
        jintArray a = fuzzing::takeInts(jvm, in, "signatureA", in.ConsumeIntegralInRange<int>(0, 40));
        const int64_t lengthA = a != nullptr ? static_cast<int64_t>(jvm.ints(a).size()) : 0;
        // Drawn with the length of signatureA, or 0 when that is null, since the wrapper rejects a
        // signatureB shorter than signatureA.
        jintArray b = fuzzing::takeInts(jvm, in, "signatureB", lengthA);
        const std::vector<uint8_t> aBefore = a != nullptr ? jvm.bytesOf(a) : std::vector<uint8_t>();
        const std::vector<uint8_t> bBefore = b != nullptr ? jvm.bytesOf(b) : std::vector<uint8_t>();
        // The distance itself is not judged; only the inputs are compared afterwards.
        FOLVEX_JNI(diffSignatureNative)(jvm.env(), nullptr, a, b);
        if ((a != nullptr && jvm.bytesOf(a) != aBefore) || (b != nullptr && jvm.bytesOf(b) != bBefore))
          fuzzing::fail("the distance changed a signature");
        break;
      }
    }
    // Runs after each call rather than once at the end, so an array left pinned is tied to the
    // call that pinned it.
    fuzzing::checkReleased(jvm);
  }
  return 0;
}
