// A CPU feature query after the first, against the C library's query of the
// hardware-capability word (one lookup in a table kept in memory); each
// timed call makes 100 queries.
#include <benchmark/benchmark.h>
#include <sys/auxv.h>

#include <cstdint>

#include "bench/harness.h"
#include "cpu/zeltra_cpu.h"

namespace {

void registerCpuQuery() {
  folvex::bench::registerPair(
      "cpuFeatures", "100queries", "getauxval(AT_HWCAP)",
      [] {
        for (int i = 0; i < 100; ++i) {
          uint64_t word = zeltra_getCpuFeatures();
          benchmark::DoNotOptimize(word);
        }
      },
      [] {
        for (int i = 0; i < 100; ++i) {
          unsigned long word = getauxval(AT_HWCAP);
          benchmark::DoNotOptimize(word);
        }
      });
}

}  // namespace

FOLVEX_BENCH_REGISTER(registerCpuQuery)
