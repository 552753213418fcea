// The exported CPU queries: each reads the process's once-detected answers.
#include "cpu/zeltra_cpu.h"

#include "cpu/cpu_detection.h"

extern "C" {

int32_t zeltra_getCpuFamily(void) { return folvex::cpu::processCpu().family; }

uint64_t zeltra_getCpuFeatures(void) { return folvex::cpu::processCpu().features; }

int32_t zeltra_getCpuCount(void) { return folvex::cpu::processCpu().count; }

}  // extern "C"
