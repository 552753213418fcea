// Native methods of ImageUtils: sharpness, frame measures, downsampling and
// the colour conversions. Each wrapper checks its arguments before pinning,
// pins its arrays in parameter order, calls one routine and releases the
// arrays in the order they were pinned: read-only ones with JNI_ABORT,
// written ones with copy-back.
//
// The file's base name is part of every log record it writes
// ("[imageutils-jni.cc:<line>]: ..."), and callers may match on it: renaming the file
// changes what they see.
#include <jni.h>

#include <cstdint>

#include "jni/jni_boundary.h"
#include "log/log.h"
#include "derived/downsample.h"
#include "measures/bucket_distribution.h"
#include "measures/frame_signature.h"
#include "measures/image_statistics.h"
#include "measures/shared_scene_workspace.h"
#include "sharpness/blur_classification.h"
#include "sharpness/blur_workspace_pool.h"
#include "yuv/nv21_convert.h"
#include "yuv/nv21_frame.h"
#include "yuv/yuv_utils.h"

using namespace folvex;
using namespace folvex::jni;

// ---- Image statistics -------------------------------------------------------

FOLVEX_JNI_METHOD(jfloatArray, computeImageStatisticsNative)
(JNIEnv* env, jclass, jint width, jint height, jbyteArray data) {
  static constexpr char kMethod[] = "computeImageStatisticsNative";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return nullptr;
  // The product is formed in 64 bits because a 32-bit one can wrap: 65536 x 65536 would become 0
  // and let a tiny array pass the length check.
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "data", data, int64_t{width} * height)) return nullptr;
  uint8_t* pixels = pinBytes(env, data);
  if (pixels == nullptr) {
    FOLVEX_LOG_PIN_FAILURE(kMethod);
    return nullptr;
  }
  float values[8];
  // The arrays from Java hold rows without padding, so width is passed twice, first as the row
  // stride and then as the row length.
  computeImageStatistics(pixels, width, width, height, values);
  // The eight values are on the stack by now, so the pixels can be given up before the result
  // array is allocated. JNI_ABORT drops a possible copy without writing it back, since the pixels
  // were only read.
  releaseBytes(env, data, pixels, JNI_ABORT);
  jfloatArray result = env->NewFloatArray(8);
  // NewFloatArray returns null with an OutOfMemoryError pending. Nothing is pinned at this point,
  // so the method can simply return.
  if (result == nullptr) {
    logLine(kLogError, "null array!");
    return nullptr;
  }
  env->SetFloatArrayRegion(result, 0, 8, values);
  return result;
}

// ---- Sharpness --------------------------------------------------------------

FOLVEX_JNI_METHOD(jboolean, isBlurredNative)(JNIEnv* env, jclass, jbyteArray data, jint width, jint height) {
  static constexpr char kMethod[] = "isBlurredNative";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return JNI_FALSE;
  // The array has to reach only as far as the centre window does, which can be less than width *
  // height bytes. Passing the full frame size here would refuse arrays that are long enough for
  // what is read.
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "data", data, blurWindowExtent(width, width, height))) return JNI_FALSE;
  uint8_t* pixels = pinBytes(env, data);
  if (pixels == nullptr) {
    FOLVEX_LOG_PIN_FAILURE(kMethod);
    // A failed check or pin gives the same JNI_FALSE as a sharp frame; what tells them apart is
    // the log record.
    return JNI_FALSE;
  }
  const bool blurred = isPooledFrameBlurred(pixels, width, height);
  releaseBytes(env, data, pixels, JNI_ABORT);
  return blurred ? JNI_TRUE : JNI_FALSE;
}

// ---- Bucket distribution and frame signature --------------------------------

// Both routines take the scene lock themselves (they share the quantised
// plane); which frame a signature describes stays the caller's ordering of
// the calls.

FOLVEX_JNI_METHOD(jintArray, getBucketDistributionNative)
(JNIEnv* env, jclass, jbyteArray data, jint width, jint height) {
  static constexpr char kMethod[] = "getBucketDistributionNative";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return nullptr;
  // As with the blur window, the required length is that of the central crop, not of the whole
  // frame.
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "data", data, sceneCropExtent(width, width, height))) return nullptr;
  uint8_t* pixels = pinBytes(env, data);
  if (pixels == nullptr) {
    FOLVEX_LOG_PIN_FAILURE(kMethod);
    return nullptr;
  }
  jintArray result = env->NewIntArray(kBucketCount);
  // The counts are written straight into the pinned result array, so allocation and pinning both
  // have to succeed. A null result skips the pin, and the one branch below then handles either
  // failure.
  int32_t* counts = result == nullptr ? nullptr : pinInts(env, result);
  if (counts == nullptr) {
    // The pixels are still pinned on this path and must be released before returning.
    releaseBytes(env, data, pixels, JNI_ABORT);
    logLine(kLogError, "%s: could not create the result array", kMethod);
    return nullptr;
  }
  computeSharedBucketDistribution(pixels, width, height, counts);
  releaseBytes(env, data, pixels, JNI_ABORT);
  // Mode 0 copies the counts back into the Java array and frees the buffer. With JNI_ABORT the
  // caller could receive an array of zeros on a VM that pins by copying.
  releaseInts(env, result, counts, 0);
  return result;
}

// Computes the signature into a stack buffer first and picks the Java array afterwards. If no
// result array can be had, reuse is left with its old contents.
FOLVEX_JNI_METHOD(jintArray, computeSignatureNative)
(JNIEnv* env, jclass, jbyteArray data, jint width, jint height, jintArray reuse) {
  static constexpr char kMethod[] = "computeSignatureNative";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return nullptr;
  // No array holds a frame of more pixels than an int counts.
  if (!FOLVEX_CHECK_PIXEL_COUNT(kMethod, width, height)) return nullptr;
  // The signature comes from the plane alone; data is pinned but never read.
  if (!FOLVEX_CHECK_NOT_NULL(kMethod, "data", data)) return nullptr;
  uint8_t* pixels = pinBytes(env, data);
  if (pixels == nullptr) {
    FOLVEX_LOG_PIN_FAILURE(kMethod);
    return nullptr;
  }
  int32_t entries[kSignatureLength];
  computeSharedFrameSignature(width, height, entries);
  releaseBytes(env, data, pixels, JNI_ABORT);
  // The array offered for reuse is taken only when it has exactly kSignatureLength entries; a
  // null, shorter or longer one is ignored and a new array is made. Callers must therefore use the
  // returned array and not assume that reuse was filled.
  jintArray result = (reuse != nullptr && env->GetArrayLength(reuse) == kSignatureLength)
                         ? reuse
                         : env->NewIntArray(kSignatureLength);
  int32_t* elements = result == nullptr ? nullptr : pinInts(env, result);
  if (elements == nullptr) {
    logLine(kLogError, "%s: could not create the result array", kMethod);
    return nullptr;
  }
  for (int32_t i = 0; i < kSignatureLength; ++i) elements[i] = entries[i];
  releaseInts(env, result, elements, 0);
  return result;
}

// Compares two signatures over the length of the first; signatureB may be longer, and its extra
// entries are ignored. Failed checks and pins return 0, which is also the distance of two equal
// signatures.
FOLVEX_JNI_METHOD(jint, diffSignatureNative)(JNIEnv* env, jclass, jintArray signatureA, jintArray signatureB) {
  static constexpr char kMethod[] = "diffSignatureNative";
  if (!FOLVEX_CHECK_NOT_NULL(kMethod, "signatureA", signatureA)) return 0;
  // Both are read over signatureA's length.
  const jsize n = env->GetArrayLength(signatureA);
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "signatureB", signatureB, n)) return 0;
  int32_t* a = pinInts(env, signatureA);
  if (a == nullptr) {
    FOLVEX_LOG_PIN_FAILURE(kMethod);
    return 0;
  }
  int32_t* b = pinInts(env, signatureB);
  if (b == nullptr) {
    // The first array is already pinned when the second pin fails, so it has to be released here.
    releaseInts(env, signatureA, a, 0);
    FOLVEX_LOG_PIN_FAILURE(kMethod);
    return 0;
  }
  // The order of the arguments matters, because the sum of differences is scaled by the last entry
  // of a, its interior pixel count. A pixel that changes entry is counted twice, once where it
  // left and once where it arrived, hence the factor 50 for a percentage. For a 480 x 480 crop the
  // count is 478 * 478 = 228484, and a sum of 22848 gives 1142400 / 228484, truncated to 4.
  const int32_t distance = signatureDistance(a, b, n);
  releaseInts(env, signatureA, a, 0);
  releaseInts(env, signatureB, b, 0);
  return distance;
}

// ---- Block downsampling -----------------------------------------------------

FOLVEX_JNI_METHOD(void, downsampleImageNative)
(JNIEnv* env, jclass, jint width, jint height, jbyteArray input, jint factor, jbyteArray output) {
  static constexpr char kMethod[] = "downsampleImageNative";
  // Null arrays are tested before the sizes, so they give this warning even when the sizes or the
  // factor are bad too.
  if (input == nullptr || output == nullptr) {
    logLine(kLogWarn, "Received null arrays, hopefully this is a test!");
    return;
  }
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return;
  // The factor divides the sizes below, so zero and negative values have to be stopped first.
  if (factor < 1) {
    logLine(kLogError, "%s: factor below 1, received %d", kMethod, static_cast<int>(factor));
    return;
  }
  // Sizes round up so that a partial block at the edge gets its own output pixel: a width of 10 at
  // factor 4 gives 3, the last pixel averaging two columns.
  const int32_t outWidth = downsampledSize(width, factor);
  const int32_t outHeight = downsampledSize(height, factor);
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "input", input, int64_t{width} * height)) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "output", output, int64_t{outWidth} * outHeight)) return;
  uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  // On failure the wrapper returns without releasing anything, so it relies on the macro to leave
  // neither array pinned.
  if (!FOLVEX_PIN_INPUT_OUTPUT(env, kMethod, input, &in, output, &out)) return;
  downsampleImage(denseByteImageView(out, outWidth, outHeight), in, width, width, height, factor);
  releaseInputOutput(env, input, in, output, out);
}

// ---- Colour conversion ------------------------------------------------------


FOLVEX_JNI_METHOD(void, convertYUV420SPToARGB8888)
(JNIEnv* env, jclass, jbyteArray input, jintArray output, jint width, jint height, jboolean halfSize) {
  static constexpr char kMethod[] = "convertYUV420SPToARGB8888";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_EVEN_SIZES(kMethod, width, height)) return;
  // The output array has one int per pixel, so this is a count of elements, not bytes: 640 x 480
  // needs 307200 at full size and 320 * 240 = 76800 at half size.
  const int64_t pixels = halfSize ? int64_t{width / 2} * (height / 2) : int64_t{width} * height;
  // A dense NV21 frame is the luma plane followed by half as many chroma bytes: 307200 + 153600 =
  // 460800 for 640 x 480.
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "input", input, nv21FrameBytes(width, height))) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "output", output, pixels)) return;
  // The stride width * 4 is computed as a 32-bit int, and an int array's length counts pixels, so
  // the length checks alone don't keep it in range: a width of 2^29 gives 2^31. At half size the
  // stride is only 2 * width, less than the bytes of the frame already checked.
  if (!halfSize && !FOLVEX_CHECK_ROW_BYTES(kMethod, width, 4)) return;
  uint8_t* frame = nullptr;
  int32_t* argb = nullptr;
  if (!FOLVEX_PIN_INPUT_OUTPUT(env, kMethod, input, &frame, output, &argb)) return;
  if (halfSize) {
    // Strides are in bytes although argb points to ints. The division comes first, so a width of
    // 640 gives 320 * 4 = 1280.
    nv21ToArgb8888HalfSize(denseNv21(frame, width, height), argb, width / 2 * 4, width, height);
  } else {
    nv21ToArgb8888(denseNv21(frame, width, height), argb, width * 4, width, height);
  }
  releaseInputOutput(env, input, frame, output, argb);
}

// Two bytes per pixel go into a byte array, low byte first, so the output has no alignment to
// respect.
FOLVEX_JNI_METHOD(void, convertYUV420SPToRGB565)
(JNIEnv* env, jclass, jbyteArray input, jbyteArray output, jint width, jint height) {
  static constexpr char kMethod[] = "convertYUV420SPToRGB565";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_EVEN_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "input", input, nv21FrameBytes(width, height))) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "output", output, int64_t{width} * height * 2)) return;
  uint8_t* frame = nullptr;
  uint8_t* rgb565 = nullptr;
  if (!FOLVEX_PIN_INPUT_OUTPUT(env, kMethod, input, &frame, output, &rgb565)) return;
  // No separate row check is needed for width * 2: the output array was found to hold that many
  // bytes for each row, and a Java array's length fits in an int.
  nv21ToRgb565(denseNv21(frame, width, height), rgb565, width * 2, width, height);
  releaseInputOutput(env, input, frame, output, rgb565);
}

// The reverse of convertYUV420SPToARGB8888 at full size; there is no half-size input. Alpha is
// ignored.
FOLVEX_JNI_METHOD(void, convertARGB8888ToYUV420SP)
(JNIEnv* env, jclass, jintArray input, jbyteArray output, jint width, jint height) {
  static constexpr char kMethod[] = "convertARGB8888ToYUV420SP";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_EVEN_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "input", input, int64_t{width} * height)) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "output", output, nv21FrameBytes(width, height))) return;
  // Needed for the same reason as in the other direction: the input length counts ints, while the
  // stride passed below counts bytes.
  if (!FOLVEX_CHECK_ROW_BYTES(kMethod, width, 4)) return;
  int32_t* argb = nullptr;
  uint8_t* frame = nullptr;
  if (!FOLVEX_PIN_INPUT_OUTPUT(env, kMethod, input, &argb, output, &frame)) return;
  argb8888ToNv21(argb, width * 4, denseNv21(frame, width, height), width, height);
  releaseInputOutput(env, input, argb, output, frame);
}

// Differs from the ARGB version in its input being bytes, so the length check includes the factor
// 2 and also bounds the stride width * 2.
FOLVEX_JNI_METHOD(void, convertRGB565ToYUV420SP)
(JNIEnv* env, jclass, jbyteArray input, jbyteArray output, jint width, jint height) {
  static constexpr char kMethod[] = "convertRGB565ToYUV420SP";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_EVEN_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "input", input, int64_t{width} * height * 2)) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "output", output, nv21FrameBytes(width, height))) return;
  uint8_t* rgb565 = nullptr;
  uint8_t* frame = nullptr;
  if (!FOLVEX_PIN_INPUT_OUTPUT(env, kMethod, input, &rgb565, output, &frame)) return;
  rgb565ToNv21(rgb565, width * 2, denseNv21(frame, width, height), width, height);
  releaseInputOutput(env, input, rgb565, output, frame);
}

// ---- Frame geometry ---------------------------------------------------------

FOLVEX_JNI_METHOD(void, mirrorX)(JNIEnv* env, jclass, jint width, jint height, jbyteArray frame) {
  static constexpr char kMethod[] = "mirrorX";
  if (!FOLVEX_CHECK_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_EVEN_SIZES(kMethod, width, height)) return;
  if (!FOLVEX_CHECK_ARRAY(env, kMethod, "frame", frame, nv21FrameBytes(width, height))) return;
  uint8_t* pixels = pinBytes(env, frame);
  if (pixels == nullptr) {
    FOLVEX_LOG_PIN_FAILURE(kMethod);
    return;
  }
  mirrorNv21Frame(width, height, denseNv21(pixels, width, height));
  // The frame is mirrored in place, so mode 0 is what brings the result back to Java when the VM
  // handed out a copy.
  releaseBytes(env, frame, pixels, 0);
}

// Turns a frame clockwise into a second array. A bad rotation takes precedence over other bad
// arguments in what is logged, which is why the checks below use a chosen log site instead of the
// usual macros.
FOLVEX_JNI_METHOD(void, rotateYuvFrame)
(JNIEnv* env, jclass, jint rotation, jint width, jint height, jbyteArray input, jbyteArray output) {
  static constexpr char kMethod[] = "rotateYuvFrame";
  const bool supported = isSupportedRotation(rotation);
  // With an unsupported rotation its own record is the failure the caller
  // hears: the frame checks then log nothing; arrays that could be pinned go
  // on to the routine, which reports the rotation as usual, and with others
  // nothing is pinned and only the rotation's record is written.
  const LogSite site = supported ? FOLVEX_LOG_SITE : kSilentSite;
  // The chain stops at the first failed check, so one record at most is written, and the frame
  // size is computed only from sizes that passed. Both arrays need the same number of bytes
  // because a quarter turn swaps width and height without changing their product.
  const bool usable = checkSizes(site, kMethod, width, height) && checkEvenSizes(site, kMethod, width, height) &&
                      checkArray(env, site, kMethod, "input", input, nv21FrameBytes(width, height)) &&
                      checkArray(env, site, kMethod, "output", output, nv21FrameBytes(width, height));
  if (!usable) {
    // Called for its log record alone; the result is not needed, as the method returns either way.
    if (!supported) checkRotation(rotation);
    return;
  }
  uint8_t* source = nullptr;
  uint8_t* destination = nullptr;
  if (!FOLVEX_PIN_INPUT_OUTPUT(env, kMethod, input, &source, output, &destination)) return;
  // One array passed as both (a VM that pins in place gives one address):
  // turning a frame onto itself would overwrite pixels before reading them.
  // An unsupported rotation writes nothing, so only the routine's record.
  if (supported && source == destination) {
    logLine(kLogError, "%s: input and output are the same array", kMethod);
    // Nothing was written, so both pins are dropped without copying back. Rotation 0 is refused
    // here too, although it would only copy the frame.
    releaseBytes(env, input, source, JNI_ABORT);
    releaseBytes(env, output, destination, JNI_ABORT);
    return;
  }
  // The output view is laid out for the turned size: 640 x 480 at 90 degrees gives rows of 480
  // bytes and 640 luma rows. Using the input's layout for it would scramble the rows.
  rotateNv21Frame(rotation, width, height, denseNv21(source, width, height), denseTurnedNv21(destination, rotation, width, height));
  releaseInputOutput(env, input, source, output, destination);
}
