// The plane kernels that the frame geometry is built from, one complete set
// per instruction set. The plain set is the definition; every other set
// writes exactly the same bytes and is directly callable so tests can
// compare them.
//
// Memory contract of every kernel: it reads only the source elements named
// and writes only the destination elements named; source and destination
// never overlap. Counts are in elements (bytes, or two-byte V, U pairs);
// strides in bytes, at least a row's bytes. Any count or size of at least 0
// (or 1, for the planes) is allowed: a kernel whose vectors do not fit
// finishes with the plain steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "yuv/nv21_frame.h"

namespace folvex {

struct GeometryKernels {
  // destination[n] = source[n] (rotation 0).
  void (*copyBytes)(const uint8_t* source, uint8_t* destination, size_t count);
  // Each of `rowCount` rows of `count` elements (row r from rows + r *
  // stride bytes) in place: row[count - 1 - n] <-> row[n].
  void (*mirrorBytes)(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount);
  // The same for rows of `count` pairs, each pair keeping its byte order.
  void (*mirrorPairs)(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount);
  // destination[count - 1 - n] = source[n].
  void (*reverseBytes)(const uint8_t* source, uint8_t* destination, size_t count);
  void (*reversePairs)(const uint8_t* source, uint8_t* destination, size_t count);
  // Clockwise quarter turn of a width x height plane of elements into a
  // height x width one: element (height - 1 - i) of destination row j is
  // element j of source row i (rows `sourceStride` and `destinationStride`
  // bytes apart).
  void (*rotateBytes90)(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                        uint8_t* destination, int32_t destinationStride);
  void (*rotatePairs90)(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                        uint8_t* destination, int32_t destinationStride);
};

const GeometryKernels& plainGeometryKernels();
// The plain set's copy (the C library's), by name, for sets that have no
// copy of their own.
void copyBytesPlain(const uint8_t* source, uint8_t* destination, size_t count);
#if FOLVEX_NEON_KERNELS || defined(FOLVEX_NEON_EMULATED)
// On the host through SIMDe, for the tests only.
const GeometryKernels& neonGeometryKernels();
#endif
#if FOLVEX_X86_KERNELS
const GeometryKernels& sse2GeometryKernels();
const GeometryKernels& avx2GeometryKernels();
#endif

// The set the routines use on this processor.
const GeometryKernels& activeGeometryKernels();

// The routines of yuv_utils.h over a given set; the public ones pass the
// active set.
void mirrorNv21FrameWith(const GeometryKernels& kernels, int32_t width, int32_t height, MutableNv21Planes frame);
void rotateNv21FrameWith(const GeometryKernels& kernels, int32_t rotation, int32_t width, int32_t height,
                         Nv21Planes source, MutableNv21Planes destination);

}  // namespace folvex
