// Native methods of ImageUtils: sharpness, frame measures, downsampling and
// the colour conversions. Each wrapper checks its arguments before pinning,
// pins its arrays in parameter order, calls one routine and releases the
// arrays in the order they were pinned: read-only ones with JNI_ABORT,
// written ones with copy-back.
#include <jni.h>

#include <cstdint>

#include "jni/jni_boundary.h"
#include "log/log.h"
#include "measures/image_statistics.h"

using namespace folvex;
using namespace folvex::jni;

// ---- Image statistics -------------------------------------------------------

FOLVEX_JNI_METHOD(jfloatArray, computeImageStatisticsNative)
(JNIEnv* env, jclass, jint width, jint height, jbyteArray data) {
  static constexpr char kMethod[] = "computeImageStatisticsNative";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return nullptr;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "data", data, int64_t{width} * height)) return nullptr;
  uint8_t* pixels = pinBytes(env, data);
  if (pixels == nullptr) {
    FOLVEX_LOG_PIN_FAILURE(kMethod);
    return nullptr;
  }
  float values[8];
  computeIntensityStatistics(pixels, width, height, &values[0], &values[1], &values[2], &values[3]);
  computeGradientStatistics(pixels, width, height, &values[4], &values[5], &values[6], &values[7]);
  releaseBytes(env, data, pixels, JNI_ABORT);
  jfloatArray result = env->NewFloatArray(8);
  if (result == nullptr) {
    logLine(kLogError, "null array!");
    return nullptr;
  }
  env->SetFloatArrayRegion(result, 0, 8, values);
  return result;
}

// ---- Sharpness --------------------------------------------------------------

// (end of sharpness)

// ---- Bucket distribution and frame signature --------------------------------

// (end of bucket distribution and frame signature)

// ---- Block downsampling -----------------------------------------------------

// (end of block downsampling)

// ---- Colour conversion ------------------------------------------------------

// (end of colour conversion)

// ---- Frame geometry ---------------------------------------------------------

// (end of frame geometry)
