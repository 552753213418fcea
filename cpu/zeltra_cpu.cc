// The exported CPU queries: one once-only detection, then plain loads.
#include "cpu/zeltra_cpu.h"

#include <pthread.h>

#include <atomic>

#include "cpu/cpu_detection.h"

namespace folvex::cpu {
namespace {

pthread_once_t cpuProbeOnce = PTHREAD_ONCE_INIT;
int32_t cpuFamily;
uint64_t cpuFeatures;
int32_t cpuCount;
std::atomic<int32_t> detectionRuns{0};

void detectCpu() {
  detectionRuns.fetch_add(1, std::memory_order_relaxed);
#if defined(__arm__)
  const CpuState state = detectArmCpu("", kProcessAuxvLayout);
#elif defined(__aarch64__)
  const CpuState state{zeltra_cpuFamilyArm, zeltra_cpuNeon, countCpus("")};
#else
  const CpuState state{zeltra_cpuFamilyOther, 0, countCpus("")};
#endif
  cpuFamily = state.family;
  cpuFeatures = state.features;
  cpuCount = state.count;
}

void ensureDetected() { pthread_once(&cpuProbeOnce, detectCpu); }

}  // namespace

int32_t cpuDetectionRuns() { return detectionRuns.load(std::memory_order_relaxed); }

}  // namespace folvex::cpu

extern "C" {

int32_t zeltra_getCpuFamily(void) {
  folvex::cpu::ensureDetected();
  return folvex::cpu::cpuFamily;
}

uint64_t zeltra_getCpuFeatures(void) {
  folvex::cpu::ensureDetected();
  return folvex::cpu::cpuFeatures;
}

int32_t zeltra_getCpuCount(void) {
  folvex::cpu::ensureDetected();
  return folvex::cpu::cpuCount;
}

}  // extern "C"
