/*
 * Turns jobs into Google Benchmark entries and runs them. Jobs register during static
 * initialisation, before main, so an entry keeps copies of its settings and a shared handle to its
 * prepare function. When an entry runs, it builds a fresh arena, lets prepare fill the buffers
 * untimed, then times one side; the memcpy entry needs just the traffic figures. main puts default
 * flags ahead of the user's and hands over to the library.
 */
#include "bench/harness.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace folvex::bench {
namespace {

// Both the alignment and the rounding unit of each block, since aligned_alloc wants a size that is
// a multiple of the alignment.
constexpr size_t kPage = 4096;
constexpr size_t kStep = 8;

enum class Side { kOurs, kPeer, kMemcpy };

std::string entryName(const std::string& job, const std::string& size, const char* side) {
  return job + "/" + size + "/" + side;
}

// The arena is declared before the sides because their closures hold raw pointers into it. prepare
// builds both bodies even though one is timed, so its cost stays outside the loop.
void runSide(benchmark::State& state, Placement placement, Side side, Traffic traffic,
             const std::string& peerName, const Prepare& prepare) {
  Arena arena(placement);
  const Sides sides = prepare(arena);
  const std::function<void()>& body = side == Side::kOurs ? sides.ours : sides.peer;
  for (auto _ : state) {
    body();
    // Makes the compiler treat memory as read here, so stores into the output buffers can't be
    // dropped as dead.
    benchmark::ClobberMemory();
  }
  // Pairs registered without traffic carry zeros and so report time with no bandwidth.
  if (traffic.bytesRead + traffic.bytesWritten > 0) {
    state.SetBytesProcessed(state.iterations() * (traffic.bytesRead + traffic.bytesWritten));
  }
  if (side == Side::kPeer) state.SetLabel(peerName);
}

void runMemcpy(benchmark::State& state, Placement placement, Traffic traffic) {
  Arena arena(placement);
  // Copying n bytes reads n and writes n, hence the half. A job that reads 65536 bytes and writes
  // none is matched by a copy of 32768.
  const size_t count = static_cast<size_t>((traffic.bytesRead + traffic.bytesWritten) / 2);
  uint8_t* source = arena.bytes(count);
  uint8_t* destination = arena.bytes(count);
  for (size_t i = 0; i < count; ++i) source[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    std::memcpy(destination, source, count);
    benchmark::DoNotOptimize(destination);
    benchmark::ClobberMemory();
  }
  // Counts bytes read plus bytes written, as runSide does, so the two bandwidth figures compare
  // directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * count));
}

// The lambdas capture by value because they run long after this call has returned; a reference to
// job, traffic or prepare would dangle.
void registerTriple(const std::string& job, const std::string& size, Placement placement, Traffic traffic,
                    const std::string& peerName, const std::shared_ptr<const Prepare>& prepare, bool hasPeer) {
  benchmark::RegisterBenchmark(entryName(job, size, "ours").c_str(),
                               [=](benchmark::State& state) {
                                 runSide(state, placement, Side::kOurs, traffic, peerName, *prepare);
                               });
  if (hasPeer) {
    benchmark::RegisterBenchmark(entryName(job, size, "peer").c_str(),
                                 [=](benchmark::State& state) {
                                   runSide(state, placement, Side::kPeer, traffic, peerName, *prepare);
                                 });
  }
  benchmark::RegisterBenchmark(entryName(job, size, "memcpy").c_str(),
                               [=](benchmark::State& state) { runMemcpy(state, placement, traffic); });
}

}  // namespace

Arena::~Arena() {
  // blocks_ keeps the addresses aligned_alloc returned, not the shifted ones given to callers,
  // which free could not accept.
  for (void* block : blocks_) std::free(block);
}

void* Arena::allocate(size_t size, size_t unalignedOffset) {
  // blocks_.size() is the number of earlier buffers. Unaligned byte buffers thus start at 1, 9,
  // 17; an int buffer taken second starts at 4 + 8 = 12, still a multiple of 4.
  const size_t offset = placement_ == Placement::kUnaligned ? unalignedOffset + kStep * blocks_.size() : 0;
  // The offset is added before rounding up, so the shifted buffer still fits: 4096 bytes at offset
  // 1 take 8192. A zero size takes one page below.
  const size_t rounded = (size + offset + kPage - 1) / kPage * kPage;
  void* block = std::aligned_alloc(kPage, rounded == 0 ? kPage : rounded);
  if (block == nullptr) std::abort();
  // Besides zeroing, this touches each page now, so first-use page faults don't land in the timed
  // loop.
  std::memset(block, 0, rounded == 0 ? kPage : rounded);
  blocks_.push_back(block);
  return static_cast<uint8_t*>(block) + offset;
}

uint8_t* Arena::bytes(size_t count) { return static_cast<uint8_t*>(allocate(count, 1)); }

int32_t* Arena::ints(size_t count) { return static_cast<int32_t*>(allocate(count * sizeof(int32_t), 4)); }

void registerJob(const std::string& job, int32_t width, int32_t height, Traffic traffic,
                 const std::string& peerName, Prepare prepare) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const bool hasPeer = !peerName.empty();
  // One prepare serves up to six entries, so it is shared, and const because no entry may change
  // it for the next.
  const auto shared = std::make_shared<const Prepare>(std::move(prepare));
  registerTriple(job, size, Placement::kPageAligned, traffic, peerName, shared, hasPeer);
  if (width == 1920 && height == 1080) {
    registerTriple(job, size + "-unaligned", Placement::kUnaligned, traffic, peerName, shared, hasPeer);
  }
}

void registerPair(const std::string& job, const std::string& label, const std::string& peerName,
                  std::function<void()> ours, std::function<void()> peer) {
  const Traffic none{0, 0};
  // The bodies bring their own data, so the arena goes unused and the placement passed below has
  // no effect.
  const auto prepare = std::make_shared<const Prepare>([ours, peer](Arena&) { return Sides{ours, peer}; });
  benchmark::RegisterBenchmark(entryName(job, label, "ours").c_str(), [=](benchmark::State& state) {
    runSide(state, Placement::kPageAligned, Side::kOurs, none, peerName, *prepare);
  });
  benchmark::RegisterBenchmark(entryName(job, label, "peer").c_str(), [=](benchmark::State& state) {
    runSide(state, Placement::kPageAligned, Side::kPeer, none, peerName, *prepare);
  });
}

}  // namespace folvex::bench

// Repetitions with medians and interleaved runs by default; any flag given on
// the command line comes later and wins.
int main(int argc, char** argv) {
  // Peers run single-threaded, like our routines.
  cv::setNumThreads(0);
  // Initialize takes a mutable char**, so the defaults live in local arrays that last until main
  // returns. The program name must stay first.
  std::vector<char*> args;
  args.push_back(argv[0]);
  char repetitions[] = "--benchmark_repetitions=10";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char minTime[] = "--benchmark_min_time=0.05";
  args.insert(args.end(), {repetitions, aggregates, interleave, minTime});
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::AddCustomContext("folvex_compiler", FOLVEX_BENCH_COMPILER);
  benchmark::AddCustomContext("folvex_build", FOLVEX_BENCH_BUILD);
  benchmark::Initialize(&count, args.data());
  // Initialize has removed the flags it knows and lowered count, so whatever remains is a mistyped
  // flag and ends the run before any timing.
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
