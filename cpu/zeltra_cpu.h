/* CPU capability queries exported by the library.
 *
 * The answers are worked out once per process, on the first query, and never
 * change afterwards. Any thread may call any query at any time; none fails.
 *
 * What each build reports:
 * - 32-bit ARM: the family is zeltra_cpuFamilyArm; the feature word comes from
 *   the "CPU architecture" and "Processor" fields of /proc/cpuinfo and the
 *   hardware-capability word of /proc/self/auxv. If /proc/cpuinfo cannot be
 *   opened, the word is 0 and the count 1. A cpuinfo that yields no bytes is
 *   taken as an empty text: no field, but the count and the
 *   hardware-capability bits still stand.
 * - 64-bit ARM: the family is zeltra_cpuFamilyArm and the word is exactly
 *   zeltra_cpuNeon. Advanced SIMD is architectural there; the other bits name
 *   32-bit instruction-set states that an AArch64 process never runs in.
 * - Any other processor (the x86_64 host build): the family is
 *   zeltra_cpuFamilyOther and the word is 0, so no NEON path is ever chosen.
 * The count is, on every build, the number of CPUs that both
 * /sys/devices/system/cpu/present and /sys/devices/system/cpu/possible list,
 * among CPUs 0 to 31; 1 when either cannot be read or they share none. */
#ifndef ZELTRA_CPU_H
#define ZELTRA_CPU_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Processor family codes. */
enum { zeltra_cpuFamilyOther = 0, zeltra_cpuFamilyArm = 1 };

/* Bits of the feature word; only the low 32 bits are ever set. */
enum {
  zeltra_cpuArmv7 = 0x1,
  zeltra_cpuVfpv3 = 0x2,
  zeltra_cpuNeon = 0x4,
  zeltra_cpuExclusiveAccess = 0x8,
  zeltra_cpuVfpv2 = 0x10,
  zeltra_cpuVfpD32 = 0x20,
  zeltra_cpuHalfFloat = 0x40,
  zeltra_cpuVfpFma = 0x80,
  zeltra_cpuNeonFma = 0x100,
  zeltra_cpuDivideArm = 0x200,
  zeltra_cpuDivideThumb = 0x400,
  zeltra_cpuWmmx = 0x800
};

#if defined(__GNUC__)
#define ZELTRA_EXPORT __attribute__((visibility("default")))
#else
#define ZELTRA_EXPORT
#endif

ZELTRA_EXPORT int32_t zeltra_getCpuFamily(void);
ZELTRA_EXPORT uint64_t zeltra_getCpuFeatures(void);
ZELTRA_EXPORT int32_t zeltra_getCpuCount(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELTRA_CPU_H */
