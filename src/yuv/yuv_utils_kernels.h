// The plane kernels that the frame geometry is built from, one set per
// instruction set. The plain set is the definition; every other set writes
// exactly the same bytes and is directly callable so tests can compare them.
//
// Memory contract of every kernel: it reads only the source elements named
// and writes only the destination elements named; source and destination
// never overlap. Counts are in elements (bytes, or two-byte V, U pairs).
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::geometry {

struct Kernels {
  // row[count - 1 - n] <-> row[n], in place.
  void (*mirrorBytes)(uint8_t* row, int32_t count);
  // The same for `count` pairs, each pair keeping its byte order.
  void (*mirrorPairs)(uint8_t* row, int32_t count);
  // destination[count - 1 - n] = source[n].
  void (*reverseBytes)(const uint8_t* source, uint8_t* destination, size_t count);
  void (*reversePairs)(const uint8_t* source, uint8_t* destination, size_t count);
  // Clockwise quarter turn of a width x height plane into a height x width
  // one: destination[j * height + (height - 1 - i)] = source[i * width + j].
  void (*rotateBytes90)(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination);
  void (*rotatePairs90)(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination);
};

// The set of plain loops.
const Kernels& plainKernels();

#if defined(FOLVEX_NEON_EMULATED) || (defined(FOLVEX_NEON_KERNELS) && FOLVEX_NEON_KERNELS)
// NEON (on the host through SIMDe, for the tests only).
const Kernels& neonKernels();
#endif

#if FOLVEX_X86_KERNELS
// SSE2 is the x86-64 baseline; the AVX2 set runs only where the CPU has it.
const Kernels& sse2Kernels();
const Kernels& avx2Kernels();
#endif

// The set the routines use on this CPU.
const Kernels& activeKernels();

// Frame routines over a given kernel set (the public routines use the active
// one). Sizes must be even and positive.
void mirrorNv21FrameWith(const Kernels& kernels, int32_t width, int32_t height, uint8_t* frame);
void rotateNv21Frame90With(const Kernels& kernels, int32_t width, int32_t height, const uint8_t* source,
                           uint8_t* destination);
void rotateNv21Frame180With(const Kernels& kernels, int32_t width, int32_t height, const uint8_t* source,
                            uint8_t* destination);

}  // namespace folvex::geometry
