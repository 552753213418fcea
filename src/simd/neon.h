// NEON intrinsics for the vector kernels (*_neon.cc).
//
// On ARM these are the compiler's own. On the host the same kernels build
// through SIMDe's portable definitions, only so that the parity tests can run
// them there as well; the host library never contains them. In WebAssembly
// SIMDe maps them onto 128-bit SIMD, the module's vector set; there it has
// no 128-bit form for several of the instructions the kernels use and loops
// over lanes instead, so the NEON tables whose kernels measure slower than
// the plain ones (bench/README.md, "Web") give WebAssembly's own kernels
// (*_wasm.cc) or the plain ones there.
#pragma once

#if defined(FOLVEX_NEON_EMULATED)
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/arm/neon.h>
#else
#include <arm_neon.h>
#endif

