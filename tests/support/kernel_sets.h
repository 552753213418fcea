// The kernel tables a parity test runs: each named, with a getter that
// returns the table, or null where this processor cannot run it (the test
// then skips). Instantiate with ValuesIn(sets) and KernelSetName().
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace folvex::testing {

template <class Kernels>
struct KernelSet {
  const char* name;
  const Kernels* (*get)();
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

// A fixture over the sets: table() is the set under test; SetUp skips the
// test where it cannot run.
template <class Kernels>
class KernelSetTest : public ::testing::TestWithParam<KernelSet<Kernels>> {
 protected:
  void SetUp() override {
    table_ = this->GetParam().get();
    if (table_ == nullptr) GTEST_SKIP() << this->GetParam().name << " cannot run here";
  }
  const Kernels& table() const { return *table_; }

 private:
  const Kernels* table_ = nullptr;
};

}  // namespace folvex::testing
