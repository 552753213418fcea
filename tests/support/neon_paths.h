// Whether a test can call the NEON kernels directly.
//
// On ARM the kernels are in the library and run when the CPU has NEON (the
// armv7 suite also runs on a CPU without it, where such tests skip). On the
// host they are available through SIMDe when the build found it.
#pragma once

#include "cpu/vector_paths.h"

#if FOLVEX_NEON_KERNELS || defined(FOLVEX_NEON_EMULATED)
#define FOLVEX_TEST_NEON_KERNELS 1
#else
#define FOLVEX_TEST_NEON_KERNELS 0
#endif

namespace folvex::testing {

inline bool neonKernelsRunnable() {
#if defined(FOLVEX_NEON_EMULATED)
  return true;
#elif FOLVEX_NEON_KERNELS
  return neonRuns();
#else
  return false;
#endif
}

}  // namespace folvex::testing

// Skips the current test unless the NEON kernels can run here.
#define FOLVEX_REQUIRE_NEON_KERNELS()                                              \
  do {                                                                             \
    if (!::folvex::testing::neonKernelsRunnable()) GTEST_SKIP() << "no NEON here"; \
  } while (0)
