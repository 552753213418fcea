// The guest programs' side of the instruction counts: naming address ranges
// for the plugin, switching counting on and off, asking for reports, and
// finding a loaded object's code. Without the plugin every call is a
// system call that fails harmlessly (ENOSYS).
#pragma once

#include <cstdint>

#include "bench/arm/count_protocol.h"

namespace folvex::armcount {

// The system call, made here rather than through the C library's syscall(),
// so that no instruction of the C library runs between switching counting
// on and the counted call (the C library is counted as an object of its own).
inline void countCommand(unsigned long command, unsigned long a = 0, unsigned long b = 0, unsigned long c = 0,
                         unsigned long d = 0, unsigned long e = 0) {
#if defined(__aarch64__)
  register unsigned long x0 asm("x0") = command;
  register unsigned long x1 asm("x1") = a;
  register unsigned long x2 asm("x2") = b;
  register unsigned long x3 asm("x3") = c;
  register unsigned long x4 asm("x4") = d;
  register unsigned long x5 asm("x5") = e;
  register unsigned long x8 asm("x8") = COUNT_SYSCALL;
  asm volatile("svc #0" : "+r"(x0) : "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x5), "r"(x8) : "memory");
#elif defined(__arm__)
  register unsigned long r0 asm("r0") = command;
  register unsigned long r1 asm("r1") = a;
  register unsigned long r2 asm("r2") = b;
  register unsigned long r3 asm("r3") = c;
  register unsigned long r4 asm("r4") = d;
  register unsigned long r5 asm("r5") = e;
  register unsigned long r7 asm("r7") = COUNT_SYSCALL;
  asm volatile("svc #0" : "+r"(r0) : "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5), "r"(r7) : "memory");
#else
#error "instruction counts are taken on ARM targets only"
#endif
}

// Slot `slot` covers the blocks that start in [start, end).
inline void countRange(int slot, uintptr_t start, uintptr_t end) {
  const uint64_t s = start, e = end;
  countCommand(COUNT_RANGE, static_cast<unsigned long>(slot), static_cast<unsigned long>(s & 0xffffffffu),
          static_cast<unsigned long>(s >> 32), static_cast<unsigned long>(e & 0xffffffffu),
          static_cast<unsigned long>(e >> 32));
}
// Every count back to 0.
inline void countReset() { countCommand(COUNT_RESET); }
inline void countOn() { countCommand(COUNT_ON); }
inline void countOff() { countCommand(COUNT_OFF); }
// The plugin writes "report TAG N0 N1 ..." with every slot's total.
inline void countReport(unsigned tag) { countCommand(COUNT_REPORT, tag); }
// The plugin writes "block TAG SLOT VADDR INSNS N" for every block that counted.
inline void countProfile(unsigned tag) { countCommand(COUNT_PROFILE, tag); }

struct CodeRange {
  uintptr_t start = 0, end = 0;
  uintptr_t base = 0;  // where the object's file addresses were loaded (its symbols' offset)
  bool found() const { return end > start; }
};

// The executable segments of the loaded object whose file name ends in
// `suffix` (e.g. "/libfolvex_image.so"), from its lowest to its highest byte.
CodeRange codeOf(const char* suffix);

}  // namespace folvex::armcount
