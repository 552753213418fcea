// The benchmark harness: every job is timed beside its best peer and beside a
// memcpy of the same traffic, in the same run, at the three frame sizes.
//
// registerJob(job, width, height, traffic, peerName, prepare) adds
//   <job>/<W>x<H>/ours     our routine
//   <job>/<W>x<H>/peer     the peer library doing the same job
//   <job>/<W>x<H>/memcpy   a memcpy that reads and writes together as many
//                          bytes as the job ((read + written) / 2 copied)
// with page-aligned buffers, and at 1920 x 1080 the same three again as
// <job>/1920x1080-unaligned/... with every buffer at an odd offset from a page
// and each one 8 bytes further than the previous one (Java arrays sit
// anywhere, and glibc's memcpy can slow down when destination minus source is
// a small positive value modulo 4096). bench/table.py turns the medians into
// the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace folvex::bench {

struct FrameSize {
  int32_t width;
  int32_t height;
};
inline constexpr FrameSize kFrameSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};

enum class Placement { kPageAligned, kUnaligned };

// Buffers for one benchmark entry, zero-filled, freed with the arena. Every
// buffer starts on a page of its own, or, unaligned, at an odd offset
// (bytes) or an offset of 4 (ints) that grows by 8 with each buffer.
class Arena {
 public:
  explicit Arena(Placement placement) : placement_(placement) {}
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  uint8_t* bytes(size_t count);
  int32_t* ints(size_t count);

 private:
  void* allocate(size_t size, size_t unalignedOffset);
  Placement placement_;
  std::vector<void*> blocks_;
};

// Bytes one call of the job reads and writes (for the memcpy and the
// bandwidth figures).
struct Traffic {
  int64_t bytesRead;
  int64_t bytesWritten;
};

// The two timed bodies of one entry pair. They capture the buffers that
// `prepare` took from the arena; each call does the whole job once.
struct Sides {
  std::function<void()> ours;
  std::function<void()> peer;
};

// Builds the inputs and outputs of one size, outside the timing (once per
// repetition and per side, so it may be slow).
using Prepare = std::function<Sides(Arena& arena)>;

// An empty peerName registers no peer entry (a job no peer does).

void registerJob(const std::string& job, int32_t width, int32_t height, Traffic traffic,
                 const std::string& peerName, Prepare prepare);

// An ours/peer pair with no frame and no memcpy: <job>/<label>/ours, /peer.
void registerPair(const std::string& job, const std::string& label, const std::string& peerName,
                  std::function<void()> ours, std::function<void()> peer);

}  // namespace folvex::bench

// Runs `function` (void()) at start-up, so a *_bench.cc file registers its
// jobs without touching main.
#define FOLVEX_BENCH_REGISTER(function)                              \
  namespace {                                                        \
  [[maybe_unused]] const bool folvexBenchRegistered_##function = [] { \
    function();                                                      \
    return true;                                                     \
  }();                                                               \
  }
