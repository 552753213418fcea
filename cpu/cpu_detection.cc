#include "cpu/cpu_detection.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/zeltra_cpu.h"
#include "support/scoped_mutex.h"

namespace folvex::cpu {
namespace {

constexpr int32_t kScratchSize = 256;
// A CPU list longer than this is cut, and the parser sees just its first 64 bytes. It must not
// exceed kScratchSize, the buffer countCpus reads into.
constexpr int32_t kCpuListCapacity = 64;
constexpr uint64_t kAuxvHardwareCapabilities = 16;  // AT_HWCAP

// Bits of the 32-bit ARM hardware-capability word.
constexpr uint32_t kHwVfp = 0x40;
constexpr uint32_t kHwIwmmxt = 0x200;
constexpr uint32_t kHwNeon = 0x1000;
constexpr uint32_t kHwVfpv3 = 0x2000;
constexpr uint32_t kHwVfpv3D16 = 0x4000;
constexpr uint32_t kHwVfpv4 = 0x10000;
constexpr uint32_t kHwDivideArm = 0x20000;
constexpr uint32_t kHwDivideThumb = 0x40000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A CPU number from the digits at text[*pos, end). Saturates instead of
// wrapping, so an overlong number names no CPU rather than a small one.
uint32_t readNumber(const char* text, int32_t* pos, int32_t end) {
  uint32_t value = 0;
  while (*pos < end && isDigit(text[*pos])) {
    const uint32_t digit = static_cast<uint32_t>(text[*pos] - '0');
    // The test asks whether value * 10 + digit would pass UINT32_MAX. With value 429496729, digit
    // 5 still fits and digit 6 saturates. Once saturated the value stays there, while the loop
    // goes on to consume the remaining digits.
    value = value > (UINT32_MAX - digit) / 10 ? UINT32_MAX : value * 10 + digit;
    ++*pos;
  }
  return value;
}

// Index of the first `c` in text[from, length), or -1.
int32_t findChar(const char* text, int32_t from, int32_t length, char c) {
  // Also keeps length - from positive; a negative difference would become a huge size_t.
  if (from >= length) return -1;
  const void* hit = std::memchr(text + from, c, static_cast<size_t>(length - from));
  return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(hit) - text);
}

// Index of the first occurrence of key[0, keyLength) in text[from, length), or -1.
int32_t findBytes(const char* text, int32_t from, int32_t length, const char* key, int32_t keyLength) {
  if (keyLength == 0) return from <= length ? from : -1;
  while (from <= length - keyLength) {
    // The search for the first byte stops where a whole key no longer fits, so memcmp can't read
    // past the text. With length 10 and a 4-byte key, the last start tried is 6.
    const int32_t hit = findChar(text, from, length - keyLength + 1, key[0]);
    if (hit < 0) return -1;
    if (std::memcmp(text + hit, key, static_cast<size_t>(keyLength)) == 0) return hit;
    from = hit + 1;
  }
  return -1;
}

// Whether `value` has "(v6l)" as one of its space- or tab-separated tokens.
bool hasV6lToken(const char* value) {
  const char* p = value;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    // The length is compared too, so "(v6l)x" is not a match.
    if (p - start == 5 && std::memcmp(start, "(v6l)", 5) == 0) return true;
  }
  return false;
}

// root + suffix into out; false when it does not fit (the file then counts
// as unreadable).
bool joinPath(char* out, size_t size, const char* root, const char* suffix) {
  // snprintf returns the length it needed, so a result of size or more means the path was cut.
  const int n = std::snprintf(out, size, "%s%s", root, suffix);
  return n >= 0 && static_cast<size_t>(n) < size;
}

int32_t fillFromRoot(const char* root, const char* suffix, char* buffer, int32_t capacity) {
  char path[PATH_MAX];
  if (!joinPath(path, sizeof path, root, suffix)) return -1;
  return fillFromFile(path, buffer, capacity);
}

// Bytes a file yields, read to its end in scratch-sized pieces. Stops with the
// sum so far at a failing read; -1 when the sum no longer fits 32 bits.
int64_t measureFile(int fd) {
  // The length is found by reading, as files under /proc commonly report a size of 0.
  char scratch[kScratchSize];
  int64_t total = 0;
  for (;;) {
    const ssize_t n = read(fd, scratch, sizeof scratch);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
    // Keeps the result within int32_t, which detectArmCpu casts it to.
    if (total > INT32_MAX) return -1;
  }
  return total;
}

// Reads exactly `size` bytes unless the file ends or fails first.
bool readWhole(int fd, unsigned char* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Reads one field in the machine's own byte order. memcpy avoids any alignment demand on bytes,
// and a 32-bit field is widened with zeros.
uint64_t nativeField(const unsigned char* bytes, AuxvLayout layout) {
  if (layout == AuxvLayout::k32) {
    uint32_t v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  uint64_t v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

}  // namespace

// Returns the number of bytes stored, with no terminator added. A read error after some bytes
// gives the partial count; -1 means the open failed or nothing could be read. With capacity 0 the
// buffer is never touched and may be null.
int32_t fillFromFile(const char* path, char* buffer, int32_t capacity) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int32_t count = 0;
  while (count < capacity) {
    const ssize_t n = read(fd, buffer + count, static_cast<size_t>(capacity - count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (count == 0) count = -1;
      break;
    }
    if (n == 0) break;
    count += static_cast<int32_t>(n);
  }
  close(fd);
  return count;
}

// Adds bits to *mask without clearing it. "0-3,5\n" sets bits 0 to 3 and then 5, giving 0x2F. A
// malformed entry ends the parse, and bits from earlier entries stay.
void parseCpuRangeList(uint32_t* mask, const char* text, int32_t length) {
  if (length <= 0 || text[0] == '\n') return;
  int32_t start = 0;
  for (;;) {
    const int32_t comma = findChar(text, start, length, ',');
    const int32_t end = comma < 0 ? length : comma;
    if (end == start || !isDigit(text[start])) return;
    int32_t pos = start;
    const uint32_t first = readNumber(text, &pos, end);
    uint32_t last = first;
    if (pos < end && text[pos] == '-') {
      ++pos;
      if (pos >= end || !isDigit(text[pos])) return;
      last = readNumber(text, &pos, end);
    }
    // The bound of 32 keeps the shift valid and ends the loop even when last has saturated at
    // UINT32_MAX. "30-40" sets bits 30 and 31; a reversed range such as "4-2" sets none.
    for (uint32_t cpu = first; cpu <= last && cpu < 32; ++cpu) *mask |= uint32_t{1} << cpu;
    if (comma < 0) return;
    start = comma + 1;
    if (start >= length || text[start] == '\n') return;
  }
}

// Returns a malloc'd, terminated copy that the caller must free, or null. The key is
// case-sensitive, so "Processor" does not match the "processor" lines. "CPU architecture: 7\n"
// yields "7".
char* findCpuinfoValue(const char* text, int32_t length, const char* key) {
  const int32_t keyLength = static_cast<int32_t>(std::strlen(key));
  int32_t from = 0;
  int32_t match;
  for (;;) {
    match = findBytes(text, from, length, key, keyLength);
    if (match < 0) return nullptr;
    // A hit in the middle of a line is part of some other text, so the search moves on past it.
    if (match == 0 || text[match - 1] == '\n') break;
    from = match + keyLength;
  }
  const int32_t colon = findChar(text, match + keyLength, length, ':');
  if (colon < 0 || colon + 1 >= length || text[colon + 1] != ' ') return nullptr;
  const int32_t start = colon + 2;
  const int32_t newline = findChar(text, start, length, '\n');
  const int32_t end = newline < 0 ? length : newline;
  const size_t size = static_cast<size_t>(end - start);
  char* value = static_cast<char*>(std::malloc(size + 1));
  if (value == nullptr) return nullptr;
  if (size > 0) std::memcpy(value, text + start, size);
  value[size] = '\0';
  return value;
}

uint64_t architectureFeatures(const char* text, int32_t length) {
  char* architecture = findCpuinfoValue(text, length, "CPU architecture");
  if (architecture == nullptr) return 0;
  uint64_t features = 0;
  char* end = architecture;
  const long version = std::strtol(architecture, &end, 10);
  // strtol leaves end at the start when it finds no number, which keeps a value such as "AArch64"
  // from counting as version 0 or granting features.
  if (end != architecture && version >= 7) {
    char* processor = findCpuinfoValue(text, length, "Processor");
    if (processor == nullptr) {
      features |= zeltra_cpuArmv7;
    } else {
      // Version 7 with a "(v6l)" processor is not taken as ARMv7, but it still gets exclusive
      // access below.
      if (!hasV6lToken(processor)) features |= zeltra_cpuArmv7;
      std::free(processor);
    }
    features |= zeltra_cpuExclusiveAccess;
  } else if (end != architecture && version == 6) {
    features |= zeltra_cpuExclusiveAccess;
  }
  std::free(architecture);
  return features;
}

// Step order matters: the VFP test looks at the ARMv7 bit found in cpuinfo, and the implied bits
// come after every step that can set VFPv3. From no features, hw 0x1000 gives NEON, VFPv3 and D32,
// and then ARMv7 and VFPv2.
uint64_t mapHardwareCapabilities(uint64_t features, uint32_t hw) {
  if (hw & kHwVfpv4) features |= zeltra_cpuVfpv3 | zeltra_cpuHalfFloat | zeltra_cpuVfpFma;
  if (hw & (kHwVfpv3 | kHwVfpv3D16)) features |= zeltra_cpuVfpv3;
  // Plain VFP counts as VFPv3 on a CPU already known to be ARMv7, otherwise as VFPv2.
  if (hw & kHwVfp) features |= (features & zeltra_cpuArmv7) ? zeltra_cpuVfpv3 : zeltra_cpuVfpv2;
  if (hw & kHwNeon) {
    features |= zeltra_cpuVfpv3 | zeltra_cpuNeon | zeltra_cpuVfpD32;
    if (hw & kHwVfpv4) features |= zeltra_cpuNeonFma;
  }
  if (features & zeltra_cpuVfpv3) features |= zeltra_cpuArmv7 | zeltra_cpuVfpv2;
  if (hw & (kHwDivideArm | kHwVfpv4)) features |= zeltra_cpuDivideArm;
  if (hw & (kHwDivideThumb | kHwVfpv4)) features |= zeltra_cpuDivideThumb;
  if (hw & kHwIwmmxt) features |= zeltra_cpuWmmx;
  return features;
}

// Scans type/value pairs and writes *hw only when the entry is found. True can come with a value
// of 0, which the caller tests for itself.
bool readHardwareCapabilities(const char* path, AuxvLayout layout, uint64_t* hw) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The layout's numeric value is used as the width of one field in bytes; entry has room for two
  // fields of 8.
  const size_t field = static_cast<size_t>(layout);
  unsigned char entry[16];
  bool found = false;
  // A truncated last entry ends the scan like the end of the file does.
  while (readWhole(fd, entry, 2 * field)) {
    const uint64_t type = nativeField(entry, layout);
    const uint64_t value = nativeField(entry + field, layout);
    if (type == 0 && value == 0) break;
    if (type == kAuxvHardwareCapabilities) {
      *hw = value;
      found = true;
      break;
    }
  }
  close(fd);
  return found;
}

// Counts CPUs in both lists: present "0-3" and possible "0-7" give 0xF & 0xFF, so 4. If either
// list can't be read its mask stays 0 and the answer is 1. The masks hold 32 bits, so the count
// never exceeds 32.
int32_t countCpus(const char* root) {
  char scratch[kScratchSize];
  uint32_t present = 0;
  uint32_t possible = 0;
  int32_t n = fillFromRoot(root, "/sys/devices/system/cpu/present", scratch, kCpuListCapacity);
  if (n >= 0) parseCpuRangeList(&present, scratch, n);
  n = fillFromRoot(root, "/sys/devices/system/cpu/possible", scratch, kCpuListCapacity);
  if (n >= 0) parseCpuRangeList(&possible, scratch, n);
  const int32_t count = __builtin_popcount(present & possible);
  return count == 0 ? 1 : count;
}

CpuState detectArmCpu(const char* root, AuxvLayout layout) {
  // What each early return below hands back: ARM, no features, one CPU. Without a readable cpuinfo
  // the other sources are not consulted.
  CpuState state{zeltra_cpuFamilyArm, 0, 1};
  char path[PATH_MAX];
  if (!joinPath(path, sizeof path, root, "/proc/cpuinfo")) return state;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return state;
  const int64_t size = measureFile(fd);
  close(fd);
  if (size < 0) return state;

  // An empty cpuinfo is read as an empty text: no field is found, but the
  // CPU lists and the auxiliary vector still count.
  char* text = nullptr;
  if (size > 0) {
    text = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (text == nullptr) return state;
  }
  // The file is opened anew, so its length may differ from the measured size. Growth is cut at
  // size, and a shorter text is parsed by the length actually read.
  const int32_t length = fillFromFile(path, text, static_cast<int32_t>(size));
  if (length < 0) {
    std::free(text);
    return state;
  }

  state.count = countCpus(root);
  state.features = architectureFeatures(text, length);
  std::free(text);

  uint64_t hw = 0;
  if (joinPath(path, sizeof path, root, "/proc/self/auxv") && readHardwareCapabilities(path, layout, &hw) &&
      hw != 0) {
    state.features = mapHardwareCapabilities(state.features, static_cast<uint32_t>(hw));
  }
  return state;
}

namespace {

// The process's answers: written once under the lock, then only read.
// The guard is a flag and a mutex rather than pthread_once, whose only
// version in current glibc is 2.34: a library that needs it does not load on
// older distributions. The mutex functions are in libc at every version we
// support, and both statics start as zeros, so loading still runs no code.
pthread_mutex_t detectionLock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> detectionDone{false};
CpuState detected;
// Atomic because cpuDetectionRuns may read it while another thread is detecting; it is a plain
// tally that orders no other data, so relaxed is enough.
std::atomic<int32_t> detectionRuns{0};

void detectProcessCpu() {
  detectionRuns.fetch_add(1, std::memory_order_relaxed);
#if defined(__arm__)
  detected = detectArmCpu("", kProcessAuxvLayout);
#elif defined(__aarch64__)
  detected = CpuState{zeltra_cpuFamilyArm, zeltra_cpuNeon, countCpus("")};
#elif defined(__EMSCRIPTEN__)
  // A WebAssembly module has no machine files to read (the web module has
  // no filesystem at all, and a read there traps) and runs on one thread.
  detected = CpuState{zeltra_cpuFamilyOther, 0, 1};
#else
  detected = CpuState{zeltra_cpuFamilyOther, 0, countCpus("")};
#endif
}

}  // namespace

const CpuState& processCpu() {
  // The acquire load pairs with the release store: a thread that sees the
  // flag set also sees the answers written before it.
  if (!detectionDone.load(std::memory_order_acquire)) {
    ScopedMutex hold(detectionLock);
    if (!detectionDone.load(std::memory_order_relaxed)) {
      detectProcessCpu();
      detectionDone.store(true, std::memory_order_release);
    }
  }
  return detected;
}

// 0 until the first processCpu call, then 1 however many threads ask.
int32_t cpuDetectionRuns() { return detectionRuns.load(std::memory_order_relaxed); }

}  // namespace folvex::cpu
