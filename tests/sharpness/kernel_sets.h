// Every sharpness kernel set this machine can run, the plain set first.
#pragma once

#include <vector>

#include "cpu/vector_paths.h"
#include "sharpness/sharpness_kernels.h"
#include "support/neon_paths.h"

namespace folvex::testing {

struct KernelSet {
  const char* name;
  const SharpnessKernels* kernels;
};

inline std::vector<KernelSet> runnableKernelSets() {
  std::vector<KernelSet> sets = {{"plain", &plainSharpnessKernels()}};
#if FOLVEX_TEST_NEON_KERNELS
  if (neonKernelsRunnable()) sets.push_back({"neon", &neonSharpnessKernels()});
#endif
#if FOLVEX_X86_KERNELS
  if (sse2Runs()) sets.push_back({"sse2", &sse2SharpnessKernels()});
#endif
  return sets;
}

}  // namespace folvex::testing
