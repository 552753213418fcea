// The vector kernel tables a parity test (and the routines fuzz target) runs
// against the plain one.
//
//   const auto kSets = testing::vectorKernelSets<FooKernels>(
//       FOLVEX_NEON_SET(neonFooKernels), FOLVEX_X86_SET(sse2FooKernels), FOLVEX_X86_SET(avx2FooKernels));
//   class FooParity : public testing::KernelSetTest<FooKernels> {};
//   INSTANTIATE_TEST_SUITE_P(Sets, FooParity, ::testing::ValuesIn(kSets), testing::KernelSetName());
//
// A set the build does not have is left out; one this processor cannot run
// is listed and its tests skip.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cpu/vector_paths.h"
#include "support/neon_paths.h"

#if FOLVEX_TEST_NEON_KERNELS
#define FOLVEX_NEON_SET(getter) &getter
#else
#define FOLVEX_NEON_SET(getter) nullptr
#endif
#if FOLVEX_X86_KERNELS
#define FOLVEX_X86_SET(getter) &getter
#else
#define FOLVEX_X86_SET(getter) nullptr
#endif

namespace folvex::testing {

template <class Kernels>
struct KernelSet {
  const char* name;
  const Kernels* table;  // null where this processor cannot run it
};

template <class Kernels>
void PrintTo(const KernelSet<Kernels>& set, std::ostream* os) {
  *os << set.name;
}

struct KernelSetName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

template <class Kernels>
std::vector<KernelSet<Kernels>> vectorKernelSets(const Kernels& (*neon)(), const Kernels& (*sse2)(),
                                                 const Kernels& (*avx2)()) {
  std::vector<KernelSet<Kernels>> sets;
  if (neon != nullptr) sets.push_back({"neon", neonKernelsRunnable() ? &neon() : nullptr});
  if (sse2 != nullptr) sets.push_back({"sse2", sse2Runs() ? &sse2() : nullptr});
  if (avx2 != nullptr) sets.push_back({"avx2", avx2Runs() ? &avx2() : nullptr});
  return sets;
}

// The plain set first, then the vector sets: for tests that check the plain
// table against its own reference too.
template <class Kernels>
std::vector<KernelSet<Kernels>> withPlainSet(const Kernels& plain, std::vector<KernelSet<Kernels>> sets) {
  sets.insert(sets.begin(), {"plain", &plain});
  return sets;
}

// A fixture over the sets: table() is the set under test; SetUp skips the
// test where it cannot run.
template <class Kernels>
class KernelSetTest : public ::testing::TestWithParam<KernelSet<Kernels>> {
 protected:
  void SetUp() override {
    if (this->GetParam().table == nullptr) GTEST_SKIP() << this->GetParam().name << " cannot run here";
  }
  const Kernels& table() const { return *this->GetParam().table; }
};

}  // namespace folvex::testing
