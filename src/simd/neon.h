// NEON intrinsics for the vector kernels (*_neon.cc).
//
// On ARM these are the compiler's own. On the host the same kernels build
// through SIMDe's portable definitions, only so that the parity tests can run
// them there as well; the host library never contains them. In WebAssembly
// SIMDe maps them onto 128-bit SIMD, the module's vector set.
#pragma once

#if defined(FOLVEX_NEON_EMULATED)
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/arm/neon.h>
#else
#include <arm_neon.h>
#endif

namespace folvex {

// True in WebAssembly. There SIMDe has no 128-bit form for several of the
// instructions the kernels use and loops over lanes instead; the tables
// whose kernels measure slower so than the plain ones (which the compiler
// vectorises itself for the same SIMD; bench/README.md, "Web") give the
// plain kernels there.
#if defined(__wasm_simd128__)
inline constexpr bool kNeonThroughWasm = true;
#else
inline constexpr bool kNeonThroughWasm = false;
#endif

}  // namespace folvex
