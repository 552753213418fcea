// Counts heap allocations made by the current thread while a HeapGuard is
// alive. The test binary replaces malloc and its relatives (operator new
// reaches them too), so any allocation by a routine is seen.
#pragma once

namespace folvex::testing {

class HeapGuard {
 public:
  HeapGuard();
  ~HeapGuard();
  HeapGuard(const HeapGuard&) = delete;
  HeapGuard& operator=(const HeapGuard&) = delete;
  long allocations() const;
};

}  // namespace folvex::testing
