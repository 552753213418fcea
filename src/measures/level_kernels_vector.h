// The vector scene-measure kernels, written once over a vector type T
// (x86_vectors.h; the NEON one in level_kernels_neon.cc) and a level counter
// (CompareCounter below, or the NEON file's own). Everything here has
// internal linkage, so code built for one instruction set never stands in
// for another's. Every function reads only the bytes its contract names and
// writes only its outputs; tails take the plain steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "measures/level_steps.h"

namespace folvex {
namespace {

// The value a non-flat pixel has in the buffer of flat levels: no level.
constexpr uint8_t kNotFlat = 0xFF;

// Counts levels first .. first + 7 of `blocks` vectors: one 8-bit counter per
// level and lane, less the all-ones compare results; eight counters and
// their compare constants fit the 16 vector registers of SSE2 and AVX2.
template <class T>
void countEightLevels(const uint8_t* bytes, int64_t blocks, int first, int32_t* counts) {
  using V = typename T::V;
  V c0 = T::zero(), c1 = T::zero(), c2 = T::zero(), c3 = T::zero();
  V c4 = T::zero(), c5 = T::zero(), c6 = T::zero(), c7 = T::zero();
  const V k0 = T::splat8(static_cast<uint8_t>(first)), k1 = T::splat8(static_cast<uint8_t>(first + 1));
  const V k2 = T::splat8(static_cast<uint8_t>(first + 2)), k3 = T::splat8(static_cast<uint8_t>(first + 3));
  const V k4 = T::splat8(static_cast<uint8_t>(first + 4)), k5 = T::splat8(static_cast<uint8_t>(first + 5));
  const V k6 = T::splat8(static_cast<uint8_t>(first + 6)), k7 = T::splat8(static_cast<uint8_t>(first + 7));
  for (int64_t b = 0; b < blocks; ++b) {
    const V v = T::load(bytes + b * T::kBytes);
    c0 = T::sub8(c0, T::equal8(v, k0));
    c1 = T::sub8(c1, T::equal8(v, k1));
    c2 = T::sub8(c2, T::equal8(v, k2));
    c3 = T::sub8(c3, T::equal8(v, k3));
    c4 = T::sub8(c4, T::equal8(v, k4));
    c5 = T::sub8(c5, T::equal8(v, k5));
    c6 = T::sub8(c6, T::equal8(v, k6));
    c7 = T::sub8(c7, T::equal8(v, k7));
  }
  counts[first + 0] += T::byteSum(c0);
  counts[first + 1] += T::byteSum(c1);
  counts[first + 2] += T::byteSum(c2);
  counts[first + 3] += T::byteSum(c3);
  counts[first + 4] += T::byteSum(c4);
  counts[first + 5] += T::byteSum(c5);
  counts[first + 6] += T::byteSum(c6);
  counts[first + 7] += T::byteSum(c7);
}

// A level counter for the kernels below: add(bytes, n) counts the bytes
// 0 .. 15 among n bytes (other values are not counted), addTo(counts) adds
// the totals to counts[0 .. 15]. This one counts by compares, in chunks of
// at most 255 vectors (so no 8-bit counter wraps, and the chunk stays in the
// first-level cache), each counted in two passes.
template <class T>
struct CompareCounter {
  int32_t counts[16] = {};

  void add(const uint8_t* bytes, int64_t n) {
    constexpr int64_t kMaxBlocks = 255;
    int64_t i = 0;
    while (n - i >= T::kBytes) {
      int64_t blocks = (n - i) / T::kBytes;
      if (blocks > kMaxBlocks) blocks = kMaxBlocks;
      countEightLevels<T>(bytes + i, blocks, 0, counts);
      countEightLevels<T>(bytes + i, blocks, 8, counts);
      i += blocks * T::kBytes;
    }
    for (; i < n; ++i) {
      if (bytes[i] < 16) ++counts[bytes[i]];
    }
  }

  void addTo(int32_t* out) const {
    for (int k = 0; k < 16; ++k) out[k] += counts[k];
  }
};

// For x in [0, n): out[x] = row[x] where isFlat(row + x, step), else
// kNotFlat. Reads row[-1 .. n] and the n bytes above and below.
// A run of at least one vector ends with one vector placed over its end,
// which rewrites some outputs with the same values.
template <class T>
void flatLevels(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out) {
  using V = typename T::V;
  if (n < T::kBytes) {
    for (int32_t x = 0; x < n; ++x) out[x] = isFlat(row + x, step) ? row[x] : kNotFlat;
    return;
  }
  const V notFlat = T::splat8(kNotFlat);
  // c where all four neighbours are equal to it, all ones elsewhere.
  const auto flat = [&](V c, V left, V right, V up, V down) {
    const V same = T::bitAnd(T::bitAnd(T::equal8(c, left), T::equal8(c, right)),
                             T::bitAnd(T::equal8(c, up), T::equal8(c, down)));
    return T::bitOr(c, T::andNot(same, notFlat));
  };
  // One pointer per stream, so each load can advance its own.
  const uint8_t *c = row, *left = row - 1, *right = row + 1, *up = row - step, *down = row + step;
  uint8_t* o = out;
  for (const uint8_t* last = row + n - T::kBytes; c < last; c += T::kBytes, left += T::kBytes, right += T::kBytes,
                     up += T::kBytes, down += T::kBytes, o += T::kBytes) {
    T::store(o, flat(T::load(c), T::load(left), T::load(right), T::load(up), T::load(down)));
  }
  c = row + n - T::kBytes;
  T::store(out + n - T::kBytes, flat(T::load(c), T::load(c - 1), T::load(c + 1), T::load(c - step), T::load(c + step)));
}

template <class T, class Counter>
void quantizeCountVector(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                         int32_t cropH, uint8_t* plane, int32_t* counts) {
  for (int32_t y = 0; y < cropH; ++y) {
    const uint8_t* src = frame + (static_cast<ptrdiff_t>(top) + y) * stride + left;
    uint8_t* dst = plane + static_cast<ptrdiff_t>(y) * cropW;
    int32_t x = 0;
    for (; x + T::kBytes <= cropW; x += T::kBytes) T::store(dst + x, T::highNibbles(T::load(src + x)));
    for (; x < cropW; ++x) dst[x] = levelOf(src[x]);
  }
  Counter counter;
  counter.add(plane, static_cast<int64_t>(cropW) * cropH);
  for (int32_t k = 0; k < 16; ++k) counts[k] = 0;
  counter.addTo(counts);
}

// All interior levels at once (whole rows, less their two border bytes), and
// the flat ones from a buffer of flat levels, filled row after row and
// counted whenever it is full.
template <class T, class Counter>
void countInteriorVector(const uint8_t* plane, int32_t cropW, int32_t cropH, int32_t* histogram) {
  const ptrdiff_t step = cropW;
  int32_t all[16] = {};
  int32_t flat[16] = {};
  {
    Counter counter;
    counter.add(plane + step, step * (cropH - 2));
    counter.addTo(all);
  }
  for (int32_t y = 1; y < cropH - 1; ++y) {
    --all[plane[y * step]];
    --all[plane[y * step + cropW - 1]];
  }
  Counter flatCounter;
  uint8_t flats[4096];
  constexpr int32_t kCapacity = static_cast<int32_t>(sizeof flats);
  const int32_t inner = cropW - 2;
  int32_t used = 0;
  for (int32_t y = 1; y < cropH - 1; ++y) {
    for (int32_t x = 0; x < inner;) {
      const int32_t take = inner - x < kCapacity - used ? inner - x : kCapacity - used;
      flatLevels<T>(plane + y * step + 1 + x, step, take, flats + used);
      used += take;
      x += take;
      if (used == kCapacity) {
        flatCounter.add(flats, used);
        used = 0;
      }
    }
  }
  flatCounter.add(flats, used);
  flatCounter.addTo(flat);
  for (int32_t k = 0; k < 16; ++k) {
    histogram[k] = all[k] - flat[k];
    histogram[16 + k] = flat[k];
  }
}

}  // namespace
}  // namespace folvex
