// The file-reading part of the detection on fixture trees: cpuinfo texts, CPU
// lists and auxiliary-vector blobs in both entry layouts.
#include <gtest/gtest.h>
#include <sys/auxv.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cpu/cpu_detection.h"
#include "cpu/zeltra_cpu.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;
using cpu::AuxvLayout;

// A temporary folder that stands in for the file system root.
class FixtureTree {
 public:
  FixtureTree() {
    std::string pattern = (fs::temp_directory_path() / "folvex-cpu-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
  }
  ~FixtureTree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + relative; }

  void write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(fs::path(path(relative)).parent_path());
    std::ofstream(path(relative), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A folder where a file is expected: opening succeeds, reading fails.
  void folder(const std::string& relative) const { fs::create_directories(path(relative)); }

 private:
  std::string root_;
};

std::string auxvBlob(AuxvLayout layout, const std::vector<std::pair<uint64_t, uint64_t>>& entries) {
  std::string blob;
  for (const auto& [type, value] : entries) {
    for (uint64_t field : {type, value}) {
      if (layout == AuxvLayout::k32) {
        const uint32_t narrow = static_cast<uint32_t>(field);
        blob.append(reinterpret_cast<const char*>(&narrow), sizeof narrow);
      } else {
        blob.append(reinterpret_cast<const char*>(&field), sizeof field);
      }
    }
  }
  return blob;
}

TEST(FillFromFile, Reads) {
  FixtureTree tree;
  tree.write("/list", "0-3\n");
  tree.write("/long", std::string(100, 'a') + std::string(100, 'b'));
  tree.write("/empty", "");
  tree.folder("/folder");
  struct Case {
    const char* file;
    int32_t capacity;
    int32_t result;
  };
  const Case cases[] = {
      {"/list", 64, 4},    {"/long", 64, 64}, {"/long", 256, 200}, {"/empty", 64, 0},
      {"/list", 0, 0},     {"/missing", 64, -1}, {"/folder", 64, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " into " << c.capacity);
    std::vector<char> buffer(static_cast<size_t>(c.capacity) + 1, '#');
    EXPECT_EQ(cpu::fillFromFile(tree.path(c.file).c_str(), buffer.data(), c.capacity), c.result);
    EXPECT_EQ(buffer[static_cast<size_t>(c.capacity)], '#') << "wrote past the capacity";
  }
  char buffer[64];
  ASSERT_EQ(cpu::fillFromFile(tree.path("/long").c_str(), buffer, 64), 64);
  EXPECT_EQ(std::string(buffer, 64), std::string(64, 'a'));
}

TEST(AuxiliaryVector, FindsTheFirstHardwareCapabilityEntry) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint64_t, uint64_t>> entries;
    std::optional<uint64_t> hw;
  };
  const std::optional<uint64_t> none;
  const Case cases[] = {
      {"among others", {{6, 4096}, {16, 0x1fb8d7}, {26, 0}, {0, 0}}, 0x1fb8d7},
      {"first of two", {{16, 0x1000}, {16, 0x40}, {0, 0}}, 0x1000},
      {"zero word", {{16, 0}, {0, 0}}, 0},
      {"type 0 with a value is skipped", {{0, 5}, {16, 7}, {0, 0}}, 7},
      {"after the end marker", {{6, 4096}, {0, 0}, {16, 7}}, none},
      {"no end marker, no entry", {{6, 4096}, {25, 1}}, none},
      {"empty", {}, none},
  };
  for (AuxvLayout layout : {AuxvLayout::k32, AuxvLayout::k64}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << static_cast<int>(layout) * 8 << "-bit fields");
      FixtureTree tree;
      tree.write("/auxv", auxvBlob(layout, c.entries));
      uint64_t hw = 0xDEAD;
      const bool found = cpu::readHardwareCapabilities(tree.path("/auxv").c_str(), layout, &hw);
      EXPECT_EQ(found, c.hw.has_value());
      EXPECT_EQ(hw, c.hw.value_or(0xDEAD)) << "written only with a result";
    }
  }
}

TEST(AuxiliaryVector, LayoutsAndTruncation) {
  // A 64-bit value keeps its upper half in the 64-bit layout.
  FixtureTree tree;
  tree.write("/auxv64", auxvBlob(AuxvLayout::k64, {{16, 0x100001000}, {0, 0}}));
  uint64_t hw = 0;
  ASSERT_TRUE(cpu::readHardwareCapabilities(tree.path("/auxv64").c_str(), AuxvLayout::k64, &hw));
  EXPECT_EQ(hw, 0x100001000u);

  // Every truncation: the entry counts only when it is complete.
  for (AuxvLayout layout : {AuxvLayout::k32, AuxvLayout::k64}) {
    const std::string blob = auxvBlob(layout, {{6, 4096}, {16, 0x3040}, {0, 0}});
    const size_t complete = 4 * static_cast<size_t>(layout);
    for (size_t n = 0; n < blob.size(); ++n) {
      SCOPED_TRACE(testing::Message() << n << " bytes of " << static_cast<int>(layout) * 8 << "-bit fields");
      tree.write("/cut", blob.substr(0, n));
      uint64_t value = 0;
      const bool found = cpu::readHardwareCapabilities(tree.path("/cut").c_str(), layout, &value);
      EXPECT_EQ(found, n >= complete);
      if (found) {
        EXPECT_EQ(value, 0x3040u);
      }
    }
  }

  EXPECT_FALSE(cpu::readHardwareCapabilities(tree.path("/missing").c_str(), AuxvLayout::k32, &hw));
  tree.folder("/folder");
  EXPECT_FALSE(cpu::readHardwareCapabilities(tree.path("/folder").c_str(), AuxvLayout::k32, &hw));
}

// The process's own vector, against an independent source of the same word:
// the C library on ARM. On x86_64 the C library reports a value of its own
// and CPUID can be emulated (valgrind), so the check is that the word found
// is the processor's leaf-1 EDX word: it has the bits every x86_64 CPU has
// (FPU, TSC, CX8, CMOV, MMX, FXSR, SSE, SSE2).
TEST(AuxiliaryVector, ThisProcessHasTheKernelsWord) {
  uint64_t hw = 0;
  ASSERT_TRUE(cpu::readHardwareCapabilities("/proc/self/auxv", cpu::kProcessAuxvLayout, &hw));
#if defined(__x86_64__)
  constexpr uint64_t kBaseline = 0x07808111;
  EXPECT_EQ(hw & kBaseline, kBaseline) << std::hex << hw;
#else
  EXPECT_EQ(hw, uint64_t{getauxval(AT_HWCAP)});
#endif
}

constexpr char kV7Cpuinfo[] =
    "processor\t: 0\n"
    "model name\t: ARMv7 Processor rev 10 (v7l)\n"
    "CPU architecture: 7\n"
    "\n"
    "Hardware\t: Test board\n"
    "Processor\t: ARMv7 Processor rev 10 (v7l)\n";

// What a fixture tree holds; a missing optional is a missing file.
struct Machine {
  std::optional<std::string> cpuinfo;
  std::optional<std::string> present;
  std::optional<std::string> possible;
  std::optional<std::string> auxv;
};

void build(const FixtureTree& tree, const Machine& m) {
  if (m.cpuinfo) tree.write("/proc/cpuinfo", *m.cpuinfo);
  if (m.present) tree.write("/sys/devices/system/cpu/present", *m.present);
  if (m.possible) tree.write("/sys/devices/system/cpu/possible", *m.possible);
  if (m.auxv) tree.write("/proc/self/auxv", *m.auxv);
}

TEST(DetectArmCpu, FixtureMachines) {
  const std::string neonHw = auxvBlob(AuxvLayout::k32, {{6, 4096}, {16, 0x3040}, {0, 0}});
  const std::string a15Hw = auxvBlob(AuxvLayout::k32, {{16, 0x1fb8d7}, {0, 0}});
  const std::string zeroHw = auxvBlob(AuxvLayout::k32, {{16, 0}, {0, 0}});
  const std::string x86Cpuinfo = "processor\t: 0\nvendor_id\t: SomeVendor\ncpu family\t: 25\n";
  const std::optional<std::string> none;
  struct Case {
    const char* name;
    Machine machine;
    uint64_t features;
    int32_t count;
  };
  const Case cases[] = {
      {"v7 with NEON", {kV7Cpuinfo, "0-3\n", "0-7\n", neonHw}, 0x3F, 4},
      {"present 0,2-3", {kV7Cpuinfo, "0,2-3\n", "0-3\n", neonHw}, 0x3F, 3},
      {"lists share no CPU", {kV7Cpuinfo, "0-1\n", "2-3\n", neonHw}, 0x3F, 1},
      {"possible unreadable", {kV7Cpuinfo, "0-3\n", none, neonHw}, 0x3F, 1},
      {"present unreadable", {kV7Cpuinfo, none, "0-3\n", neonHw}, 0x3F, 1},
      {"CPUs from 32 on are not counted", {kV7Cpuinfo, "0-40\n", "0-40\n", neonHw}, 0x3F, 32},
      {"no auxiliary vector", {kV7Cpuinfo, "0\n", "0\n", none}, 0x9, 1},
      {"zero capability word", {kV7Cpuinfo, "0-1\n", "0-1\n", zeroHw}, 0x9, 2},
      // No cpuinfo: nothing else is read either.
      {"no cpuinfo", {none, "0-3\n", "0-3\n", neonHw}, 0, 1},
      // The host's cpuinfo under qemu: the capability word alone.
      {"cpuinfo without ARM fields", {x86Cpuinfo, "0-14\n", "0-14\n", a15Hw}, 0x7F7, 15},
      // An empty cpuinfo is an empty text; the lists and the vector still count.
      {"empty cpuinfo", {"", "0-1\n", "0-1\n", a15Hw}, 0x7F7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureTree tree;
    build(tree, c.machine);
    const cpu::CpuState state = cpu::detectArmCpu(tree.root().c_str(), AuxvLayout::k32);
    EXPECT_EQ(state.family, zeltra_cpuFamilyArm);
    EXPECT_EQ(state.features, c.features);
    EXPECT_EQ(state.count, c.count);
  }
}

TEST(DetectArmCpu, UnreadableFiles) {
  {
    // cpuinfo opens but its reads fail: it measures 0 bytes, so it counts as
    // an empty text; the lists and the vector are still read.
    FixtureTree tree;
    build(tree, {std::nullopt, "0-3\n", "0-3\n", auxvBlob(AuxvLayout::k32, {{16, 0x3040}, {0, 0}})});
    tree.folder("/proc/cpuinfo");
    const cpu::CpuState state = cpu::detectArmCpu(tree.root().c_str(), AuxvLayout::k32);
    EXPECT_EQ(state.family, zeltra_cpuFamilyArm);
    EXPECT_EQ(state.features, 0x37u);
    EXPECT_EQ(state.count, 4);
  }
  {
    // CPU lists and the vector as folders: count 1, the cpuinfo bits stand.
    FixtureTree tree;
    build(tree, {kV7Cpuinfo, std::nullopt, std::nullopt, std::nullopt});
    tree.folder("/sys/devices/system/cpu/present");
    tree.folder("/sys/devices/system/cpu/possible");
    tree.folder("/proc/self/auxv");
    const cpu::CpuState state = cpu::detectArmCpu(tree.root().c_str(), AuxvLayout::k32);
    EXPECT_EQ(state.features, 0x9u);
    EXPECT_EQ(state.count, 1);
  }
}

TEST(DetectArmCpu, ReadsTheVectorInTheGivenLayout) {
  FixtureTree tree;
  build(tree, {kV7Cpuinfo, "0-1\n", "0-1\n", auxvBlob(AuxvLayout::k64, {{6, 4096}, {16, 0x1000}, {0, 0}})});
  EXPECT_EQ(cpu::detectArmCpu(tree.root().c_str(), AuxvLayout::k64).features, 0x3Fu);
}

TEST(CountCpus, FromTheLists) {
  FixtureTree tree;
  build(tree, {std::nullopt, "0-7\n", "0-3,6\n", std::nullopt});
  EXPECT_EQ(cpu::countCpus(tree.root().c_str()), 5);
  FixtureTree empty;
  EXPECT_EQ(cpu::countCpus(empty.root().c_str()), 1);
}

}  // namespace
}  // namespace folvex
