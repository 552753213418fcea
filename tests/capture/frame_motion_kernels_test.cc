// Every motion kernel set against the definition of each entry: random and
// all-255 bytes (the fullest 16-bit lanes), every short length around the
// vector widths, rows longer than the bytes read. Inputs end right after the
// last byte a kernel may read, before an inaccessible page; outputs carry
// sentinels behind the written entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/frame_motion.h"
#include "capture/frame_motion_kernels.h"
#include "page_fixture.h"
#include "support/guarded_bytes.h"
#include "support/kernel_sets.h"

namespace folvex {
namespace {

// Runs the three motion kernels of each set in turn and compares their output with sums worked out
// by plain loops in the test. The list built here feeds the instantiation at the end, which
// repeats every test per set, and a test reaches the set's functions through table(). Kernels read
// a guarded copy while the expected sums come from the unguarded original, so sizes and offsets
// must agree between the two. The plain set is checked against the same loops and is not taken as
// the reference.
std::vector<testing::KernelSet<MotionKernels>> allSets() {
  return testing::withPlainSet(plainMotionKernels(),
                               testing::vectorKernelSets<MotionKernels>(FOLVEX_NEON_SET(neonMotionKernels), nullptr,
                                                                        nullptr));
}

class MotionKernelParity : public testing::KernelSetTest<MotionKernels> {};

// White fills with 255 and ignores the seed; otherwise each byte is the low eight bits of a hash
// of its index and the seed, so a failing case repeats exactly.
std::vector<uint8_t> bytes(size_t n, uint32_t seed, bool white) {
  std::vector<uint8_t> out(n, 255);
  if (!white) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(sceneHash(static_cast<int32_t>(i), 7, seed));
  }
  return out;
}

TEST_P(MotionKernelParity, ColumnPairsAreTheRunsPairSums) {
  uint32_t seed = 1;
  for (const bool white : {false, true}) {
    // An entry adds four bytes per run, so 48 white runs reach 48 * 4 * 255 = 48960, which still
    // fits in 16 bits. With no runs the kernel must still write zeros over the fill.
    for (const int32_t count : {0, 1, 5, 23, 48}) {
      for (const int32_t width : {0, 2, 14, 16, 18, 30, 32, 46, 240, 480, 512}) {
        SCOPED_TRACE(std::to_string(count) + " runs of " + std::to_string(width) + (white ? ", white" : ""));
        // Runs two rows deep, 3 rows apart, rows 7 bytes longer than read.
        const int32_t stride = width + 7, offset = 3;
        // The last row read is the second of the last run, and the buffer ends with its last byte:
        // 5 runs of width 14 have stride 21 and take 13 * 21 + 3 + 14 = 290 bytes.
        const size_t size = count == 0 ? 1 : static_cast<size_t>(3 * (count - 1) + 1) * stride + offset + width;
        const std::vector<uint8_t> frame = bytes(size, seed++, white);
        const testing::GuardedBytes guarded(frame);
        std::vector<const uint8_t*> runs;
        for (int32_t r = 0; r < count; ++r) runs.push_back(guarded.data() + static_cast<size_t>(3 * r) * stride);
        std::vector<uint16_t> got(width / 2 + 4, 0xA5A5);
        table().columnPairs(runs.data(), count, stride, offset, width, got.data());
        for (int32_t i = 0; i < width / 2; ++i) {
          int32_t want = 0;
          for (int32_t r = 0; r < count; ++r) {
            for (int32_t q = 0; q < 2; ++q) {
              const size_t at = static_cast<size_t>(3 * r + q) * stride + offset + 2 * i;
              want += frame[at] + frame[at + 1];
            }
          }
          ASSERT_EQ(got[i], want) << i;
        }
        for (int32_t i = width / 2; i < width / 2 + 4; ++i) ASSERT_EQ(got[i], 0xA5A5) << "wrote past at " << i;
      }
    }
  }
}

TEST_P(MotionKernelParity, RowRunsAreTheEvenRowsSums) {
  uint32_t seed = 1;
  for (const bool white : {false, true}) {
    // The largest sum comes from f = 32 with two white runs: 16 even rows * 64 pixels * 255 =
    // 261120, too much for a 16-bit total.
    for (const int32_t f : {1, 2, 4, 8, 32}) {
      for (const int32_t cellRows : {1, 3, 17}) {
        for (const bool two : {false, true}) {
          SCOPED_TRACE(std::to_string(cellRows) + " cell rows of " + std::to_string(f) + (two ? ", two runs" : "") +
                       (white ? ", white" : ""));
          const int32_t stride = 100, second = 61;  // the second run ends 7 bytes before the row does
          const int32_t rows = cellRows * f;
          const std::vector<uint8_t> frame = bytes(static_cast<size_t>(rows - 1) * stride + second + 32, seed++, white);
          const testing::GuardedBytes guarded(frame);
          std::vector<int32_t> got(cellRows + 2, -7);
          // A null second pointer means one run only, so the expected sum then leaves the second
          // run out.
          table().rowRuns(guarded.data() + 5, two ? guarded.data() + second : nullptr, stride, f, cellRows,
                          got.data());
          for (int32_t cy = 0; cy < cellRows; ++cy) {
            int32_t want = 0;
            // Rows count from the top of the cell row: f = 1 reads its single row, f = 4 reads
            // rows 0 and 2.
            for (int32_t y = cy * f; y < (cy + 1) * f; y += 2) {
              for (int32_t k = 0; k < 32; ++k) {
                want += frame[static_cast<size_t>(y) * stride + 5 + k];
                if (two) want += frame[static_cast<size_t>(y) * stride + second + k];
              }
            }
            ASSERT_EQ(got[cy], want) << cy;
          }
          EXPECT_EQ(got[cellRows], -7);
        }
      }
    }
  }
}

TEST_P(MotionKernelParity, AbsoluteDifferencesStopOnlyAfterAWholeBlock) {
  std::vector<int32_t> lengths = {100, 223, 464};
  for (int32_t n = 0; n <= 40; ++n) lengths.push_back(n);
  uint32_t seed = 1;
  for (const int32_t n : lengths) {
    std::vector<int32_t> a(n), b(n);
    for (int32_t i = 0; i < n; ++i) {
      // Differences up to the largest the profiles make (2^18 - 2).
      a[i] = static_cast<int32_t>(sceneHash(i, 1, seed) % (1u << 18)) - (1 << 17);
      b[i] = static_cast<int32_t>(sceneHash(i, 2, seed) % (1u << 18)) - (1 << 17) + 1;
    }
    ++seed;
    const testing::Guarded<int32_t> ga(a), gb(b);
    int32_t total = 0;
    for (int32_t i = 0; i < n; ++i) total += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    // A bound equal to the total must not stop the sum, since only exceeding it does; -1 stops at
    // the first full block even if all differences are zero.
    for (const int32_t bound : {INT32_MAX, total, total - 1, total / 2, 0, -1}) {
      SCOPED_TRACE(std::to_string(n) + " entries, bound " + std::to_string(bound));
      int32_t want = 0;
      bool wantWhole = true;
      for (int32_t i = 0; i < n; ++i) {
        want += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        // The bound is looked at only after 16, 32, ... entries, and the sum returned includes
        // that whole block. With 40 entries and bound -1 the result covers 16; with 15 entries no
        // bound stops it. Exceeding the bound at the very last entry of a full block also counts
        // as stopped.
        if ((i + 1) % 16 == 0 && want > bound) {
          wantWhole = false;
          break;
        }
      }
      // Starts as the opposite of the expected flag, so a kernel that never writes it fails.
      bool whole = !wantWhole;
      EXPECT_EQ(table().absoluteDifferences(ga.data(), gb.data(), n, bound, &whole), want);
      EXPECT_EQ(whole, wantWhole);
    }
  }
}

// The leading colons pick GoogleTest's namespace, because plain testing means folvex::testing
// here.
INSTANTIATE_TEST_SUITE_P(Sets, MotionKernelParity, ::testing::ValuesIn(allSets()), testing::KernelSetName());

}  // namespace
}  // namespace folvex
