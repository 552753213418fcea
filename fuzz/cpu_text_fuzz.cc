// The CPU detection's text parsers on any bytes: the CPU-list parser, the
// cpuinfo field search and the architecture bits. The text sits in a heap
// block of exactly its length, so any read past it is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpu/cpu_detection.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvex;
  if (size > (1u << 20)) return 0;
  std::vector<char> text(data, data + size);
  const int32_t length = static_cast<int32_t>(size);

  uint32_t mask = 0;
  cpu::parseCpuRangeList(&mask, text.data(), length);

  for (const char* key : {"CPU architecture", "Processor", "Features"}) {
    char* value = cpu::findCpuinfoValue(text.data(), length, key);
    if (value != nullptr && std::strlen(value) >= size) fuzzing::fail("value longer than the text");
    std::free(value);
  }

  const uint64_t features = cpu::architectureFeatures(text.data(), length);
  if ((features & ~uint64_t{0x9}) != 0) fuzzing::fail("architecture bits outside 0x9");
  const uint32_t hw = size >= 4 ? static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                      static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24
                                : 0;
  if (cpu::mapHardwareCapabilities(features, hw) >> 32 != 0) fuzzing::fail("upper feature bits set");
  return 0;
}
