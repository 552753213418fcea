#include "cpu/vector_paths.h"

#include <atomic>

#include "cpu/zeltra_cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace folvex {
namespace {

// Zero at load: vector kernels allowed.
std::atomic<bool> vectorKernelsBarred{false};

bool barred() { return vectorKernelsBarred.load(std::memory_order_relaxed); }

bool detectAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  // The OS must save the vector registers' upper halves (XCR0 bits 1 and 2).
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  if ((lo & 6u) != 6u) return false;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & bit_AVX2) != 0;
#else
  return false;
#endif
}

}  // namespace

bool neonRuns() {
#if defined(__aarch64__)
  return !barred();
#elif defined(__arm__)
  return !barred() && (zeltra_getCpuFeatures() & zeltra_cpuNeon) != 0;
#elif defined(__wasm_simd128__)
  // The NEON kernels through 128-bit WebAssembly SIMD: an engine without it
  // refuses the whole module, so a running one has it.
  return !barred();
#else
  return false;
#endif
}

bool avx2Runs() {
  // 0: not asked yet, 1: no, 2: yes. Racing first calls store the same value.
  static std::atomic<int> state{0};
  int s = state.load(std::memory_order_relaxed);
  if (s == 0) {
    s = detectAvx2() ? 2 : 1;
    state.store(s, std::memory_order_relaxed);
  }
  return s == 2 && !barred();
}

bool sse2Runs() {
#if defined(__x86_64__)
  return !barred();
#else
  return false;
#endif
}

void allowVectorKernels(bool allowed) { vectorKernelsBarred.store(!allowed, std::memory_order_relaxed); }

}  // namespace folvex
