// Vector building blocks of the scene-change measures: counting 4-bit levels
// and finding flat pixels. Each has a plain definition here and vector twins
// that give the same results; vectorLevelKernels() picks the best this CPU
// runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu/vector_paths.h"

namespace folvex {

// Value of a non-flat pixel in the output of flatLevels: no level has it.
inline constexpr uint8_t kNotFlat = 0xFF;

// Adds to counts[v] the number of the n bytes equal to v, for v = 0 .. 15;
// other byte values are not counted.
using CountLevelsFn = void (*)(const uint8_t* bytes, int64_t n, int32_t* counts);

// For x in [0, n): out[x] = row[x] when row[x - 1], row[x + 1], row[x - step]
// and row[x + step] all equal it, else kNotFlat. Reads row[-1 .. n] and
// n bytes of the rows above and below.
using FlatLevelsFn = void (*)(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out);

// Quantises the crop (cropW x cropH at left, top; frame row step `stride`)
// into plane (row step cropW) and adds each level's count to counts[16].
using QuantizeCountFn = void (*)(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                                 int32_t cropH, uint8_t* plane, int32_t* counts);

struct LevelKernels {
  CountLevelsFn countLevels;
  FlatLevelsFn flatLevels;
  QuantizeCountFn quantizeCount;
};

void countLevelsPlain(const uint8_t* bytes, int64_t n, int32_t* counts);
void flatLevelsPlain(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out);

// NEON twins (the quantising is quantizeCropNeon's).
void countLevelsNeon(const uint8_t* bytes, int64_t n, int32_t* counts);
void flatLevelsNeon(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out);

#if FOLVEX_X86_KERNELS
void countLevelsSse2(const uint8_t* bytes, int64_t n, int32_t* counts);
void flatLevelsSse2(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out);
void quantizeCountSse2(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                       int32_t cropH, uint8_t* plane, int32_t* counts);
void countLevelsAvx2(const uint8_t* bytes, int64_t n, int32_t* counts);
void flatLevelsAvx2(const uint8_t* row, ptrdiff_t step, int32_t n, uint8_t* out);
void quantizeCountAvx2(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                       int32_t cropH, uint8_t* plane, int32_t* counts);
#define FOLVEX_X86_LEVEL_KERNELS 1
#else
#define FOLVEX_X86_LEVEL_KERNELS 0
#endif

// The vector kernels this CPU runs, or null for the plain loops: AVX2 or
// SSE2 on x86; NEON on ARM when the feature word has it (no quantizeCount
// there).
const LevelKernels* vectorLevelKernels();

}  // namespace folvex
