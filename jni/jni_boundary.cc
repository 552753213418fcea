/*
 * Vets a native method's arguments before any array is pinned. The FOLVEX_CHECK_ macros pass in
 * the caller's log site, and a false result is all that stops the wrapper. Run checkSizes before
 * the pixel and row limits, which let negative sizes through.
 */
#include "jni/jni_boundary.h"

#include <cstdint>

#include "yuv/nv21_frame.h"

namespace folvex::jni {

bool checkNotNull(LogSite site, const char* method, const char* name, jarray array) {
  if (array != nullptr) return true;
  if (site.file != nullptr) logLineAt(site, kLogError, "%s: %s array is null", method, name);
  return false;
}

bool checkArray(JNIEnv* env, LogSite site, const char* method, const char* name, jarray array,
                int64_t needed) {
  if (!checkNotNull(site, method, name, array)) return false;
  // Counts elements, not bytes: 100 ARGB pixels in an int array need 100. The null check comes
  // first because a null array has no length to read.
  const jsize length = env->GetArrayLength(array);
  if (length >= needed) return true;
  if (site.file != nullptr) logLineAt(site, kLogError, "%s: %s array too short, received %d, wanted %lld", method, name,
            static_cast<int>(length), static_cast<long long>(needed));
  return false;
}

bool checkSizes(LogSite site, const char* method, int32_t width, int32_t height) {
  // Zero passes, so an empty image is not refused here.
  if (width >= 0 && height >= 0) return true;
  if (site.file != nullptr) logLineAt(site, kLogError, "%s: negative size, width %d, height %d", method, static_cast<int>(width),
            static_cast<int>(height));
  return false;
}

bool checkPixelCount(LogSite site, const char* method, int32_t width, int32_t height) {
  // Widened before multiplying: 46341 x 46341 is 2147488281, just past the limit, and would
  // overflow 32 bits.
  if (int64_t{width} * height <= INT32_MAX) return true;
  if (site.file != nullptr) logLineAt(site, kLogError, "%s: size too large, width %d, height %d (more than %d pixels)", method,
            static_cast<int>(width), static_cast<int>(height), static_cast<int>(INT32_MAX));
  return false;
}

bool checkRowBytes(LogSite site, const char* method, int32_t width, int32_t bytesPerPixel) {
  // At 4 bytes per pixel, width 536870911 passes and 536870912 fails.
  if (int64_t{width} * bytesPerPixel <= INT32_MAX) return true;
  logLineAt(site, kLogError, "%s: size too large, width %d (rows of more than %d bytes)", method,
            static_cast<int>(width), static_cast<int>(INT32_MAX));
  return false;
}

bool checkEvenSizes(LogSite site, const char* method, int32_t width, int32_t height) {
  if (nv21SizesEven(width, height)) return true;
  if (site.file != nullptr) logLineAt(site, kLogError, "%s: odd size, width %d, height %d (NV21 needs even sizes)", method,
            static_cast<int>(width), static_cast<int>(height));
  return false;
}

void logPinFailure(LogSite site, const char* method) {
  // Releases nothing: pinInputOutput has already let go of the input when the output's pin fails.
  logLineAt(site, kLogError, "%s: could not pin an array", method);
}

}  // namespace folvex::jni
