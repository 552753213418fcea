// The walk of a vector kernel along a row of `count` columns (pixels, output
// pixels or bytes) in blocks of kBlock, count >= kBlock: the whole blocks
// from column 0 and, where they do not end at `count`, one more block
// ending there, overlapping the block before it. The kernels that walk so
// are pure (their outputs depend on their inputs only), so the shared
// outputs are written again with the same values; a kernel working in place
// cannot (the last block would read what the one before wrote).
#pragma once

#include "support/always_inline.h"

namespace folvex {
// Internal linkage: each kernel file compiles these for its own instruction
// set, and no copy may stand in for another file's.
namespace {

// blocks(x, n) handles the n >= 1 blocks from column x: once for the whole
// blocks, and for the last one with n = 1. For the kernels whose loop over
// blocks is written out (in assembly, or with its pointers advanced).
// A plain inline, not a forced one: forced, the quarter turns' nested walks
// took 7 % more instructions on armv7 with gcc.
template <auto kBlock, class Index, class Blocks>
inline void overlappingBlockRuns(Index count, Blocks blocks) {
  constexpr Index kStep = kBlock;
  blocks(Index{0}, count / kStep);
  if (count % kStep != 0) blocks(count - kStep, Index{1});
}

// The same walk a block at a time: block(x) handles columns x to
// x + kBlock - 1.
template <auto kBlock, class Index, class Block>
inline void overlappingBlocks(Index count, Block block) {
  // `block` copied, not referred to: a reference to it would keep its
  // captures in memory, reloaded after every store of the kernel.
  overlappingBlockRuns<kBlock>(count, [block](Index x, Index n) FOLVEX_ALWAYS_INLINE {
    constexpr Index kStep = kBlock;
    for (const Index end = x + n * kStep; x < end; x += kStep) block(x);
  });
}

}  // namespace
}  // namespace folvex
