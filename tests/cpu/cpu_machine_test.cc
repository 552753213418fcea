// The real queries on the machine that runs the tests. Under qemu-arm the
// auxiliary vector is the emulated CPU's while /proc/cpuinfo is the host's,
// so the expectations ignore the one bit that only cpuinfo can give.
#include <gtest/gtest.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/zeltra_cpu.h"

namespace folvex {
namespace {

TEST(CpuMachine, QueriesDescribeThisProcessor) {
  const uint64_t features = zeltra_getCpuFeatures();
  const int32_t family = zeltra_getCpuFamily();
  const int32_t count = zeltra_getCpuCount();
  std::printf("family %d, features 0x%llx, count %d\n", family, static_cast<unsigned long long>(features), count);

  EXPECT_EQ(features >> 32, 0u);
#if defined(__arm__)
  EXPECT_EQ(family, zeltra_cpuFamilyArm);
  const unsigned long hw = getauxval(AT_HWCAP);
  std::printf("AT_HWCAP 0x%lx\n", hw);
  EXPECT_EQ((features & zeltra_cpuNeon) != 0, (hw & 0x1000) != 0);
  // qemu's CPUs of the two test presets; the exclusive-access bit comes only
  // from a cpuinfo that names the architecture (the host's does not).
  const char* qemuCpu = std::getenv("QEMU_CPU");
  const uint64_t withoutCpuinfoBit = features & ~uint64_t{zeltra_cpuExclusiveAccess};
  if (qemuCpu != nullptr && std::strcmp(qemuCpu, "cortex-a15") == 0) {
    EXPECT_NE(features & zeltra_cpuNeon, 0u);
    EXPECT_EQ(withoutCpuinfoBit, 0x7F7u);  // NEON, VFPv4 with its FMA and half floats, D32, both divides
  } else if (qemuCpu != nullptr && std::strcmp(qemuCpu, "cortex-r5f") == 0) {
    EXPECT_EQ(features & zeltra_cpuNeon, 0u);
    EXPECT_EQ(withoutCpuinfoBit, 0x613u);  // VFPv3-D16 and both divides, no NEON
  }
#elif defined(__aarch64__)
  EXPECT_EQ(family, zeltra_cpuFamilyArm);
  EXPECT_EQ(features, uint64_t{zeltra_cpuNeon});
#else
  EXPECT_EQ(family, zeltra_cpuFamilyOther);
  EXPECT_EQ(features, 0u);
#endif

  // CPUs 0 to 31 that are both present and possible: at least the online
  // ones, at most the configured ones. Emscripten's sysconf answers 1 for
  // both whatever node's machine has, while the files come from that machine.
#if defined(__EMSCRIPTEN__)
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 32);
  return;
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const long configured = sysconf(_SC_NPROCESSORS_CONF);
  EXPECT_GE(count, std::clamp(online, 1L, 32L));
  EXPECT_LE(count, std::clamp(configured, 1L, 32L));
}

}  // namespace
}  // namespace folvex
