// The argument checks of the C interface. Each answers FOLVEX_OK or the
// status of the first fault it finds; the calls run them all before they
// touch memory, so a rejected call writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "folvex/folvex.h"

namespace folvex::capi {

// The memory a plane of `rows` rows of `rowBytes` bytes at `stride` covers,
// as an address range; the end is first + (rows - 1) * stride + rowBytes.
struct Extent {
  uintptr_t begin;
  uint64_t bytes;
};

// Width and height at least 1 and at most 2^31 - 1 pixels together.
folvex_status checkSizes(int32_t width, int32_t height);

// NV21 sizes: checkSizes, then both even.
folvex_status checkNv21Sizes(int32_t width, int32_t height);

// A plane of `rows` rows of `rowBytes` bytes: the stride holds a row, the
// declared length reaches the last row's last byte, and the whole range is
// addressable. Writes its extent for the overlap checks.
folvex_status checkPlane(const void* first, int32_t stride, size_t length, int64_t rowBytes, int64_t rows,
                         Extent* extent);

// ARGB8888 planes: the pointer and the stride on 4-byte boundaries.
folvex_status checkWordAligned(const void* first, int32_t stride);

bool overlap(const Extent& a, const Extent& b);

}  // namespace folvex::capi

// Returns the status of a check that failed.
#define FOLVEX_TRY(check)                         \
  do {                                            \
    const folvex_status folvex_try_ = (check);    \
    if (folvex_try_ != FOLVEX_OK) return folvex_try_; \
  } while (0)
