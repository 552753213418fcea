// The guard the parity tests rely on: a read one element past a guarded
// input faults, also in a mapping reused for a smaller input, and a reused
// mapping holds the new input's elements only.
#include "support/guarded_bytes.h"

#include <gtest/gtest.h>
#include <setjmp.h>
#include <signal.h>

#include <cstdint>
#include <string>
#include <vector>

namespace folvex {
namespace {

// Largest first, so each later size takes a mapping an earlier one left.
constexpr size_t kSizes[] = {3 << 20, 70001, 4097, 4096, 4095, 17, 1};

TEST(GuardedBytes, HoldTheirElementsZeroOrCopied) {
  for (size_t size : kSizes) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    {
      testing::GuardedBytes dirty(size);  // leaves its bytes for the next one
      ASSERT_TRUE(dirty.ok());
      for (size_t i = 0; i < size; ++i) dirty.data()[i] = 0xA5;
    }
    const testing::GuardedBytes zero(size);
    ASSERT_TRUE(zero.ok());
    EXPECT_EQ(std::vector<uint8_t>(zero.data(), zero.data() + size), std::vector<uint8_t>(size, 0));
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    const testing::GuardedBytes copy(bytes);
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(std::vector<uint8_t>(copy.data(), copy.data() + size), bytes);
  }
  const testing::Guarded<int32_t> words(std::vector<int32_t>{-1, 2, 1 << 30});
  ASSERT_TRUE(words.ok());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(words.data()) % alignof(int32_t), 0u);
  EXPECT_EQ(words.data()[0], -1);
  EXPECT_EQ(words.data()[2], 1 << 30);
}

// WebAssembly has no page protection.
#if !defined(__EMSCRIPTEN__)
uint8_t readAt(const uint8_t* p, ptrdiff_t i) { return *static_cast<const volatile uint8_t*>(p + i); }

sigjmp_buf faultReturn;
void returnFromFault(int) { siglongjmp(faultReturn, 1); }

// Whether reading p[i] faults, asked in this process: a death test's child
// read the page without a fault under valgrind.
bool readFaults(const uint8_t* p, ptrdiff_t i) {
  struct sigaction handler = {}, before = {};
  handler.sa_handler = returnFromFault;
  sigemptyset(&handler.sa_mask);
  sigaction(SIGSEGV, &handler, &before);
  volatile bool faulted = true;
  if (sigsetjmp(faultReturn, 1) == 0) {
    readAt(p, i);
    faulted = false;
  }
  sigaction(SIGSEGV, &before, nullptr);
  return faulted;
}

TEST(GuardedBytes, ReadPastTheEndFaults) {
  for (size_t size : kSizes) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    const testing::GuardedBytes guarded(size);
    ASSERT_TRUE(guarded.ok());
    EXPECT_FALSE(readFaults(guarded.data(), static_cast<ptrdiff_t>(size) - 1));
    EXPECT_TRUE(readFaults(guarded.data(), static_cast<ptrdiff_t>(size)));
  }
}

#if defined(FOLVEX_GUARDED_ASAN)
// Before the input lies the rest of a reused mapping: ASan sees a read there.
TEST(GuardedBytes, ReadBeforeTheStartFaultsUnderAsan) {
  { const testing::GuardedBytes large(1 << 16); }
  const testing::GuardedBytes small(100);
  ASSERT_TRUE(small.ok());
  EXPECT_DEATH(readAt(small.data(), -8), "");
}
#endif
#endif

}  // namespace
}  // namespace folvex
