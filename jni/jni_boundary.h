// What every native method shares: its exported name, the checks of its
// arguments before anything is pinned, and pinning by element type.
//
// Each check logs one record at priority 6 from the calling wrapper's file
// and line (none at kSilentSite), naming the method and what was wrong, and
// returns false; the wrapper then returns at once with nothing pinned and
// nothing written.
#pragma once

#include <jni.h>

#include <cstdint>

#include "log/log.h"

#define FOLVEX_JNI_METHOD(result, name) \
  extern "C" JNIEXPORT result JNICALL Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_##name

namespace folvex::jni {

// A site for checks whose failure the caller must not hear of (another
// failure is the one reported): they log nothing.
inline constexpr LogSite kSilentSite{nullptr, 0};

// Rejects a null array, or one with fewer than `needed` elements.
bool checkArray(JNIEnv* env, LogSite site, const char* method, const char* name, jarray array,
                int64_t needed);

// Rejects a null array only (for checks that must read its length first).
bool checkNotNull(LogSite site, const char* method, const char* name, jarray array);

// Rejects a negative width or height.
bool checkSizes(LogSite site, const char* method, int32_t width, int32_t height);

// Rejects non-negative sizes whose product passes 2^31 - 1 pixels, more
// than any array holds (for a method that reads no array of that size).
bool checkPixelCount(LogSite site, const char* method, int32_t width, int32_t height);

// Rejects a width whose rows of `bytesPerPixel`-byte pixels pass 2^31 - 1
// bytes, a row step the routines cannot take (only ARGB8888 rows of over
// 2^29 pixels, in arrays of several gigabytes, come there).
bool checkRowBytes(LogSite site, const char* method, int32_t width, int32_t bytesPerPixel);

// Rejects an odd width or height (frames with interleaved 2 x 2 chroma).
bool checkEvenSizes(LogSite site, const char* method, int32_t width, int32_t height);

inline uint8_t* pinBytes(JNIEnv* env, jbyteArray array) {
  return reinterpret_cast<uint8_t*>(env->GetByteArrayElements(array, nullptr));
}
inline void releaseBytes(JNIEnv* env, jbyteArray array, uint8_t* elements, jint mode) {
  env->ReleaseByteArrayElements(array, reinterpret_cast<jbyte*>(elements), mode);
}
inline int32_t* pinInts(JNIEnv* env, jintArray array) {
  return reinterpret_cast<int32_t*>(env->GetIntArrayElements(array, nullptr));
}
inline void releaseInts(JNIEnv* env, jintArray array, int32_t* elements, jint mode) {
  env->ReleaseIntArrayElements(array, reinterpret_cast<jint*>(elements), mode);
}

// A pin that failed leaves an OutOfMemoryError pending; the method logs it
// and returns without calling its routine.
void logPinFailure(LogSite site, const char* method);

inline uint8_t* pinElements(JNIEnv* env, jbyteArray array) { return pinBytes(env, array); }
inline int32_t* pinElements(JNIEnv* env, jintArray array) { return pinInts(env, array); }
inline void releaseElements(JNIEnv* env, jbyteArray array, uint8_t* elements, jint mode) {
  releaseBytes(env, array, elements, mode);
}
inline void releaseElements(JNIEnv* env, jintArray array, int32_t* elements, jint mode) {
  releaseInts(env, array, elements, mode);
}

// The shape of most methods: a read-only input and a written output, pinned
// in that order. When a pin fails, whatever was pinned is released, the
// failure is logged at `site` and the result is false.
template <typename InArray, typename In, typename OutArray, typename Out>
bool pinInputOutput(JNIEnv* env, LogSite site, const char* method, InArray input, In** in, OutArray output,
                    Out** out) {
  *in = pinElements(env, input);
  if (*in == nullptr) {
    logPinFailure(site, method);
    return false;
  }
  *out = pinElements(env, output);
  if (*out == nullptr) {
    releaseElements(env, input, *in, JNI_ABORT);
    logPinFailure(site, method);
    return false;
  }
  return true;
}

// Releases the pair in pinning order: the input without copy-back, the
// output with it.
template <typename InArray, typename In, typename OutArray, typename Out>
void releaseInputOutput(JNIEnv* env, InArray input, In* in, OutArray output, Out* out) {
  releaseElements(env, input, in, JNI_ABORT);
  releaseElements(env, output, out, 0);
}

}  // namespace folvex::jni

#define FOLVEX_CHECK_ARRAY(env, method, name, array, needed) \
  ::folvex::jni::checkArray((env), FOLVEX_LOG_SITE, (method), (name), (array), (needed))
#define FOLVEX_CHECK_NOT_NULL(method, name, array) \
  ::folvex::jni::checkNotNull(FOLVEX_LOG_SITE, (method), (name), (array))
#define FOLVEX_CHECK_SIZES(method, width, height) \
  ::folvex::jni::checkSizes(FOLVEX_LOG_SITE, (method), (width), (height))
#define FOLVEX_CHECK_PIXEL_COUNT(method, width, height) \
  ::folvex::jni::checkPixelCount(FOLVEX_LOG_SITE, (method), (width), (height))
#define FOLVEX_CHECK_ROW_BYTES(method, width, bytesPerPixel) \
  ::folvex::jni::checkRowBytes(FOLVEX_LOG_SITE, (method), (width), (bytesPerPixel))
#define FOLVEX_CHECK_EVEN_SIZES(method, width, height) \
  ::folvex::jni::checkEvenSizes(FOLVEX_LOG_SITE, (method), (width), (height))
#define FOLVEX_LOG_PIN_FAILURE(method) ::folvex::jni::logPinFailure(FOLVEX_LOG_SITE, (method))
#define FOLVEX_PIN_INPUT_OUTPUT(env, method, input, in, output, out) \
  ::folvex::jni::pinInputOutput((env), FOLVEX_LOG_SITE, (method), (input), (in), (output), (out))
