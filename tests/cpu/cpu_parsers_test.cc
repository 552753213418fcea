// The text parsers and the hardware-capability mapping, fed texts and words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpu_detection.h"
#include "cpu/zeltra_cpu.h"

namespace folvex {
namespace {

// The text in a heap block of exactly its length, so reading one byte past
// it is caught by the sanitizers.
class ExactText {
 public:
  explicit ExactText(const std::string& text) : size_(static_cast<int32_t>(text.size())) {
    if (!text.empty()) {
      bytes_.reset(new char[text.size()]);
      std::memcpy(bytes_.get(), text.data(), text.size());
    }
  }
  const char* data() const { return bytes_.get(); }
  int32_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  int32_t size_;
};

uint32_t maskOf(const std::string& list, uint32_t start = 0) {
  const ExactText text(list);
  uint32_t mask = start;
  cpu::parseCpuRangeList(&mask, text.data(), text.size());
  return mask;
}

TEST(CpuRangeList, Lists) {
  struct Case {
    const char* text;
    uint32_t mask;
  };
  const Case cases[] = {
      {"0", 0x1},
      {"0-3", 0xF},
      {"0-3\n", 0xF},
      {"0-3,5", 0x2F},
      {"0,2-3", 0xD},
      {"0-3,5\n", 0x2F},
      {"31", 0x80000000},
      {"0-40", 0xFFFFFFFF},
      {"30-33,1", 0xC0000002},
      {"32", 0},
      {"32-40,2", 0x4},
      // A reversed range sets nothing; the items after it still count.
      {"3-1,5", 0x20},
      // Text after the number(s) up to the comma is ignored.
      {"1-2-5,4", 0x16},
      {"2x,3", 0xC},
      {"1 ,3", 0xA},
      // Malformed items end the parse; the items before them count.
      {"", 0},
      {"\n0-3", 0},
      {"x,1", 0},
      {"1,x", 0x2},
      {"1,,3", 0x2},
      {",1", 0},
      {"1,", 0x2},
      {"1,\n3", 0x2},
      {"1-", 0},
      {"1-,3", 0},
      {"1-x", 0},
      {"-1,2", 0},
      {" 1", 0},
      // Numbers past 32 bits name no CPU (they do not wrap to small ones).
      {"4294967296", 0},
      {"4294967297-4294967299,1", 0x2},
      {"0-4294967296", 0xFFFFFFFF},
      {"99999999999999999999999999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(maskOf(c.text), c.mask);
  }
}

TEST(CpuRangeList, OrsIntoTheMaskAndReadsOnlyTheGivenLength) {
  EXPECT_EQ(maskOf("0-1", 0x100), 0x103u);
  uint32_t mask = 0;
  cpu::parseCpuRangeList(&mask, "0-3,5", 3);
  EXPECT_EQ(mask, 0xFu);
  mask = 0;
  cpu::parseCpuRangeList(&mask, "7", 0);
  EXPECT_EQ(mask, 0u);
}

std::optional<std::string> valueOf(const std::string& text, const char* key) {
  const ExactText exact(text);
  char* value = cpu::findCpuinfoValue(exact.data(), exact.size(), key);
  if (value == nullptr) return std::nullopt;
  std::string copy(value);
  std::free(value);
  return copy;
}

constexpr char kArmCpuinfo[] =
    "processor\t: 0\n"
    "model name\t: ARMv7 Processor rev 10 (v7l)\n"
    "BogoMIPS\t: 38.40\n"
    "Features\t: half thumb fastmult vfp edsp neon vfpv3 tls vfpv4 idiva idivt\n"
    "CPU implementer\t: 0x41\n"
    "CPU architecture: 7\n"
    "CPU variant\t: 0x0\n"
    "\n"
    "Hardware\t: Processor test board\n"
    "Processor\t: ARMv7 Processor rev 10 (v7l)\n";

TEST(CpuinfoValue, Fields) {
  struct Case {
    const char* name;
    std::string text;
    const char* key;
    std::optional<std::string> value;
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      {"field", kArmCpuinfo, "CPU architecture", "7"},
      {"tab before the colon", kArmCpuinfo, "BogoMIPS", "38.40"},
      // "Processor" inside the Hardware value and "processor" in lower case
      // do not count; the line that starts with it does.
      {"key inside another line", kArmCpuinfo, "Processor", "ARMv7 Processor rev 10 (v7l)"},
      {"key at the very start", "Processor : a\nx", "Processor", "a"},
      {"only mid-line", "model\t: Processor\n", "Processor", none},
      {"other letter case", "processor\t: 0\n", "Processor", none},
      // The key is a prefix of the line.
      {"key is a prefix", "Processors : 4\n", "Processor", "4"},
      {"value to the end of the text", "Processor : abc", "Processor", "abc"},
      {"empty value", "Processor : \nx : y\n", "Processor", ""},
      {"value keeps its inner spaces", "Processor :  two  spaces \n", "Processor", " two  spaces "},
      // The ':' search runs past the line; what follows it must be a space.
      {"colon on a later line", "Processor\nBogoMIPS\t: 38\n", "Processor", "38"},
      {"colon not followed by a space", "Processor\t:x\nProcessor : y\n", "Processor", none},
      {"colon at the end", "Processor :", "Processor", none},
      {"no colon", "Processor\n", "Processor", none},
      {"key at the very end", "x : 1\nProcessor", "Processor", none},
      {"no newline, key mid-text", "abcProcessor : x", "Processor", none},
      {"key absent", "a : b\n", "Processor", none},
      {"empty text", "", "Processor", none},
      {"key longer than the text", "Proc", "Processor", none},
      {"junk bytes", std::string("\n\xff\x01:\0\nProcessor: \x80\x7f\0z\n", 22), "Processor",
       std::string("\x80\x7f", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(valueOf(c.text, c.key), c.value);
  }
}

TEST(CpuinfoValue, ReadsOnlyTheGivenLength) {
  const char text[] = "Processor : abcdef";
  char* value = cpu::findCpuinfoValue(text, 14, "Processor");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "ab");
  std::free(value);
  EXPECT_EQ(cpu::findCpuinfoValue(text, 11, "Processor"), nullptr);
}

TEST(ArchitectureFeatures, FromCpuinfo) {
  struct Case {
    const char* name;
    const char* text;
    uint64_t features;
  };
  const Case cases[] = {
      {"v7 processor", "CPU architecture: 7\nProcessor\t: ARMv7 Processor rev 10 (v7l)\n", 0x9},
      {"v6l token", "CPU architecture: 7\nProcessor\t: ARMv6-compatible processor rev 7 (v6l)\n", 0x8},
      {"v6l token after a tab", "CPU architecture: 7\nProcessor\t: rev 7\t(v6l)\n", 0x8},
      {"v6l token at the start", "CPU architecture: 7\nProcessor\t: (v6l)\n", 0x8},
      {"v6l not a whole token", "CPU architecture: 7\nProcessor\t: rev 7(v6l)\n", 0x9},
      {"v6l in other case", "CPU architecture: 7\nProcessor\t: rev 7 (V6L)\n", 0x9},
      {"no Processor field", "CPU architecture: 7\nprocessor\t: 0\n", 0x9},
      {"architecture 8", "CPU architecture: 8\n", 0x9},
      {"leading blanks and a sign", "CPU architecture:  +7\n", 0x9},
      {"digits then text", "CPU architecture: 7 (ARMv7)\n", 0x9},
      {"overflowing number", "CPU architecture: 99999999999999999999999\n", 0x9},
      {"architecture 6", "CPU architecture: 6\nProcessor\t: rev 7 (v7l)\n", 0x8},
      {"architecture 5", "CPU architecture: 5TEJ\n", 0},
      {"no leading digits", "CPU architecture: AArch64\n", 0},
      {"negative", "CPU architecture: -7\n", 0},
      {"empty value", "CPU architecture: \n", 0},
      {"no field (x86 host)", "processor\t: 0\nvendor_id\t: SomeVendor\ncpu family\t: 25\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExactText text(c.text);
    EXPECT_EQ(cpu::architectureFeatures(text.data(), text.size()), c.features);
  }
  const ExactText full(kArmCpuinfo);
  EXPECT_EQ(cpu::architectureFeatures(full.data(), full.size()), 0x9u);
}

TEST(HardwareCapabilities, Mapping) {
  struct Case {
    uint64_t before;
    uint32_t hw;
    uint64_t after;
  };
  const Case cases[] = {
      {0x9, 0x3040, 0x3F},     // VFP, NEON, VFPv3
      {0x9, 0x73040, 0x7FF},   // plus VFPv4 and both divides
      {0x9, 0x10000, 0x6DB},   // VFPv4 alone implies both divides
      {0x9, 0x200, 0x809},     // iWMMXt
      {0x9, 0, 0x9},
      {0x8, 0x40, 0x18},       // VFP without ARMv7 from cpuinfo is VFPv2
      {0x9, 0x40, 0x1B},       // ... and with it VFPv3
      {0x8, 0x1000, 0x3F},     // NEON makes the word say ARMv7
      {0x8, 0x4000, 0x1B},     // VFPv3 with 16 double registers
      {0x0, 0x20000, 0x200},
      {0x0, 0x40000, 0x400},
      {0x0, 0x1fb8d7, 0x7F7},  // qemu's Cortex-A15
      {0x0, 0x8b8d7, 0x37},    // qemu's Cortex-A9
      {0x0, 0x6e0d7, 0x613},   // qemu's Cortex-R5F
      // No other bit of the word is looked at.
      {0x9, ~uint32_t{0x40 | 0x200 | 0x1000 | 0x2000 | 0x4000 | 0x10000 | 0x20000 | 0x40000}, 0x9},
  };
  for (const Case& c : cases) {
    // Not through testing::Message: it binds std::hex by reference, and a
    // Thumb-2 function's address (odd) is a misaligned reference to UBSan.
    std::ostringstream trace;
    trace << std::hex << "from 0x" << c.before << " with hw 0x" << c.hw;
    SCOPED_TRACE(trace.str());
    EXPECT_EQ(cpu::mapHardwareCapabilities(c.before, c.hw), c.after);
  }
}

// Every prefix of texts built to end in awkward places: a key at the very
// end, a ':' at the end, no newline at all. Nothing may read past the length
// (the sanitizers check), and the results follow from the prefix alone.
TEST(CpuTexts, EveryPrefixOfTheFixtures) {
  const std::string texts[] = {kArmCpuinfo, "0-3,5,7-9\n", "CPU architecture: 7\nProcessor: (v6l)",
                               std::string("Processor\0: \xff:", 14)};
  for (const std::string& text : texts) {
    for (size_t n = 0; n <= text.size(); ++n) {
      SCOPED_TRACE(n);
      const ExactText prefix(text.substr(0, n));
      uint32_t mask = 0;
      cpu::parseCpuRangeList(&mask, prefix.data(), prefix.size());
      for (const char* key : {"Processor", "CPU architecture", ""}) {
        char* value = cpu::findCpuinfoValue(prefix.data(), prefix.size(), key);
        if (value != nullptr) {
          EXPECT_LE(std::strlen(value), n);
        }
        std::free(value);
      }
      EXPECT_EQ(cpu::architectureFeatures(prefix.data(), prefix.size()) & ~uint64_t{0x9}, 0u);
    }
  }
}

}  // namespace
}  // namespace folvex
