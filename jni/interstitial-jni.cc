// Native method of ImageUtils for the edge bitmap: the size checks, then pin,
// compute, release (input without copy-back, output with it).
//
// The file's base name is part of every log record it writes
// ("[interstitial-jni.cc:<line>]: ..."), and callers may match on it: renaming the file
// changes what they see.
#include <jni.h>

#include <cstdint>

#include "derived/edge_bitmap.h"
#include "jni/jni_boundary.h"
#include "log/log.h"

using namespace folvex;
using namespace folvex::jni;

FOLVEX_JNI_METHOD(void, computeEdgeBitmap)
(JNIEnv* env, jclass, jint width, jint height, jbyteArray input, jbyteArray output) {
  static constexpr char kMethod[] = "computeEdgeBitmap";
  // The length of a null output cannot be read: rejected first.
  if (!FOLVEX_CHECK_NOT_NULL(kMethod, "output", output)) return;
  // 64-bit, so sizes whose 32-bit product would wrap onto the length fail.
  const int64_t pixels = int64_t{width} * height;
  const jsize length = env->GetArrayLength(output);
  if (length != pixels) {
    logLine(kLogError, "jni: output array size not correct, received %d, wanted %lld", static_cast<int>(length),
            static_cast<long long>(pixels));
    return;
  }
  if (pixels < width || pixels < height) {
    logLine(kLogError, "jni: width or height too small");
    return;
  }
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "input", input, pixels)) return;
  uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  if (!FOLVEX_PIN_INPUT_OUTPUT(env, kMethod, input, &in, output, &out)) return;
  computeEdgeBitmap(in, width, out, width, width, height);
  releaseInputOutput(env, input, in, output, out);
}
