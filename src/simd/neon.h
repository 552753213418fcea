// NEON intrinsics for the vector kernels (*_neon.cc).
//
// On ARM these are the compiler's own. On the host the same kernels build
// through SIMDe's portable definitions, only so that the parity tests can run
// them there as well; the host library never contains them.
#pragma once

#if defined(FOLVEX_NEON_EMULATED)
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/arm/neon.h>
#else
#include <arm_neon.h>
#endif
