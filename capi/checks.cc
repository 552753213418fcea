#include "capi/checks.h"

#include <cstdint>

namespace folvex::capi {

folvex_status checkSizes(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return FOLVEX_ERROR_BAD_SIZE;
  if (int64_t{width} * height > INT32_MAX) return FOLVEX_ERROR_SIZE_TOO_LARGE;
  return FOLVEX_OK;
}

folvex_status checkNv21Sizes(int32_t width, int32_t height) {
  FOLVEX_TRY(checkSizes(width, height));
  if ((width & 1) != 0 || (height & 1) != 0) return FOLVEX_ERROR_ODD_SIZE;
  return FOLVEX_OK;
}

folvex_status checkPlane(const void* first, int32_t stride, size_t length, int64_t rowBytes, int64_t rows,
                         Extent* extent) {
  if (first == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  if (stride < rowBytes) return FOLVEX_ERROR_STRIDE_TOO_SMALL;
  // rows <= 2^31 - 1 and stride < 2^31: the product fits 64 bits.
  const uint64_t bytes = static_cast<uint64_t>(rows - 1) * static_cast<uint64_t>(stride) +
                         static_cast<uint64_t>(rowBytes);
  if (bytes > length) return FOLVEX_ERROR_BUFFER_TOO_SHORT;
  // The routines form offsets as ptrdiff_t: a plane past its range, or past
  // the end of the address space, cannot be one the caller really has.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(first);
  if (bytes > static_cast<uint64_t>(PTRDIFF_MAX) || bytes - 1 > static_cast<uint64_t>(UINTPTR_MAX - begin)) {
    return FOLVEX_ERROR_SIZE_TOO_LARGE;
  }
  *extent = {begin, bytes};
  return FOLVEX_OK;
}

folvex_status checkWordAligned(const void* first, int32_t stride) {
  if ((reinterpret_cast<uintptr_t>(first) & 3u) != 0 || (stride & 3) != 0) return FOLVEX_ERROR_MISALIGNED;
  return FOLVEX_OK;
}

bool overlap(const Extent& a, const Extent& b) {
  return a.begin < b.begin + b.bytes && b.begin < a.begin + a.bytes;
}

}  // namespace folvex::capi
