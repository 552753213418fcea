// The pieces of the CPU detection behind zeltra_cpu.h, callable on their own
// so that tests can feed them texts, words and fixture file trees.
#pragma once

#include <cstdint>

namespace folvex::cpu {

// What the detection found: the statics the three queries return.
struct CpuState {
  int32_t family;
  uint64_t features;
  int32_t count;
};

// Reads the file at `path` into buffer[0, capacity): repeated reads until the
// buffer is full or a read returns 0. Returns the byte count, or -1 when the
// file cannot be opened or its first read fails (a later failure returns what
// was read so far).
int32_t fillFromFile(const char* path, char* buffer, int32_t capacity);

// ORs into *mask the CPUs named by a list such as "0-3,5" (the first
// `length` bytes of `text`). Parsing stops at the first malformed item; CPUs
// of 32 and up set nothing.
void parseCpuRangeList(uint32_t* mask, const char* text, int32_t length);

// The value of the cpuinfo field whose line starts with `key`: the text after
// the first ": " that follows the key, up to the end of that line. Returns a
// NUL-terminated copy from malloc (the caller frees it), or null.
char* findCpuinfoValue(const char* text, int32_t length, const char* key);

// Feature bits that the "CPU architecture" and "Processor" fields give.
uint64_t architectureFeatures(const char* text, int32_t length);

// Adds the bits that the 32-bit ARM hardware-capability word `hw` gives to
// `features` (the bits found so far) and returns the result.
uint64_t mapHardwareCapabilities(uint64_t features, uint32_t hw);

// Width of the type and value fields of an auxiliary-vector entry: 32-bit
// processes have 4-byte fields, 64-bit ones 8-byte fields.
enum class AuxvLayout { k32 = 4, k64 = 8 };
inline constexpr AuxvLayout kProcessAuxvLayout = sizeof(void*) == 8 ? AuxvLayout::k64 : AuxvLayout::k32;

// Scans the auxiliary vector at `path` for the first hardware-capability
// entry. Returns true and sets *hw when one is found before the end marker.
bool readHardwareCapabilities(const char* path, AuxvLayout layout, uint64_t* hw);

// CPUs listed by both <root>/sys/devices/system/cpu/present and .../possible;
// 1 when there are none.
int32_t countCpus(const char* root);

// The whole 32-bit ARM detection over the files under `root` ("" for the
// real ones): cpuinfo fields, CPU lists and the hardware-capability word,
// the auxiliary vector read with `layout`.
CpuState detectArmCpu(const char* root, AuxvLayout layout);

// The answers for this process: detected on the first call, under a
// once-only guard, and the same for every later call on any thread.
const CpuState& processCpu();

// How many times the process's once-only detection has run.
int32_t cpuDetectionRuns();

}  // namespace folvex::cpu
