// Which vector kernels run on this processor: the one question behind every
// routine's choice of kernels (README, "Layout").
//
// Every subsystem has one complete table of kernels per instruction set and
// one function that picks the table, always in this shape:
//
//   const FooKernels& activeFooKernels() {
//   #if FOLVEX_NEON_KERNELS
//     if (neonRuns()) return neonFooKernels();
//   #endif
//   #if FOLVEX_X86_KERNELS
//     if (avx2Runs()) return avx2FooKernels();
//     if (sse2Runs()) return sse2FooKernels();
//   #endif
//     return plainFooKernels();
//   }
//
// The answers never change during a process, except through the test hook
// below. Nothing here runs at load time or reads the environment.
#pragma once

namespace folvex {

// NEON kernels: always on AArch64, where Advanced SIMD is architectural; on
// ARMv7 when the exported feature word has zeltra_cpuNeon; in WebAssembly
// built with SIMD (through SIMDe); never elsewhere.
bool neonRuns();

// AVX2 kernels (x86-64): the CPU has AVX2 and the OS saves the full vector
// registers, asked of CPUID and XGETBV on the first call. The compiler's own
// query would add load-time code to the library.
bool avx2Runs();

// SSE2 kernels: the x86-64 baseline, so on every x86-64 processor.
bool sse2Runs();

// For tests: false makes every query above answer false, so the routines
// take their plain kernels (what a phone without NEON runs); true restores
// the processor's answers. Not exported from the shared library.
void allowVectorKernels(bool allowed);

}  // namespace folvex
