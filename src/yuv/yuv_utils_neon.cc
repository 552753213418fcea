// NEON kernels of the frame geometry (armv7 with NEON, and arm64).
//
// Reversals move blocks through four-way deinterleaving loads and stores
// (Block). Quarter turns move tiles of 8 rows by 16 bytes or 8
// rows by 8 pairs: the tile's rows are loaded bottom row first, so a plain
// transpose (three rounds of lane transposition) is the clockwise turn.
// Bytes are loaded through uint8_t pointers only (no alignment is assumed).
#include "simd/armv7_loops.h"
#include "simd/neon.h"
#include "support/always_inline.h"
#include "support/overlapping_blocks.h"
#include "yuv/yuv_utils_kernels.h"
#include "yuv/yuv_utils_vector.h"

namespace folvex {
namespace geometry {
namespace {

struct Neon {
  using V = uint8x16_t;
  static constexpr size_t kBytes = 16;
  static constexpr size_t kPrefetchBack = 0;
  static constexpr size_t kPrefetchFrom = 0;
  static V load(const uint8_t* p) { return vld1q_u8(p); }
  static void store(uint8_t* p, V v) { vst1q_u8(p, v); }
  static V reverseBytes(V v) {
    v = vrev64q_u8(v);
    return vcombine_u8(vget_high_u8(v), vget_low_u8(v));
  }
  static V reversePairs(V v) {
    v = vreinterpretq_u8_u16(vrev64q_u16(vreinterpretq_u16_u8(v)));
    return vcombine_u8(vget_high_u8(v), vget_low_u8(v));
  }
};

// Blocks for the reversals, moved by four-way deinterleaving loads and
// stores: byte 4k + j of a block is lane k of register j, so a reversed
// block is the four registers in another order, each with its lanes
// reversed. On arm64 a block is 64 bytes (16 lanes a register, reversed by
// one table lookup); on armv7 32 bytes (8 lanes, one vrev64 each), as
// vld4.8 {d0-d3} is its only single instruction that moves 32 bytes.
#if defined(__aarch64__)
struct Block {
  using V = uint8x16x4_t;
  static constexpr size_t kBytes = 64;
  static V load(const uint8_t* p) { return vld4q_u8(p); }
  static void store(uint8_t* p, V v) { vst4q_u8(p, v); }
  // Made once per kernel call (no SIMD constant at namespace scope).
  struct Reversal {
    Reversal() { order = vcombine_u8(vcreate_u8(0x08090A0B0C0D0E0Full), vcreate_u8(0x0001020304050607ull)); }
    uint8x16_t operator()(uint8x16_t v) const { return vqtbl1q_u8(v, order); }
    uint8x16_t order;
  };
};
#else
struct Block {
  using V = uint8x8x4_t;
  static constexpr size_t kBytes = 32;
  static V load(const uint8_t* p) { return vld4_u8(p); }
  static void store(uint8_t* p, V v) { vst4_u8(p, v); }
  struct Reversal {
    uint8x8_t operator()(uint8x8_t v) const { return vrev64_u8(v); }
  };
};
#endif

// The block at p reversed element by element. Byte 4k + j of the result
// comes from byte kBytes - 1 - 4k - j (bytes: register 3 - j) or, keeping
// each pair's order, from byte kBytes - 2 - 4k - 2 (j / 2) + j % 2 (pairs:
// register j ^ 2), of the lane mirrored within the register either way.
template <int E>
inline Block::V reversedBlock(const uint8_t* p, const Block::Reversal& reverse) {
  const Block::V in = Block::load(p);
  Block::V out;
  out.val[0] = reverse(in.val[E == 1 ? 3 : 2]);
  out.val[1] = reverse(in.val[E == 1 ? 2 : 3]);
  out.val[2] = reverse(in.val[E == 1 ? 1 : 0]);
  out.val[3] = reverse(in.val[E == 1 ? 0 : 1]);
  return out;
}

// destination[count - 1 - n] = source[n] for `count` elements: blocks,
// four at a time while they fit, the last one moved back to end at the end
// (it overlaps the one before and writes the shared bytes again with equal
// values); runs shorter than a block take 16-byte vectors.
template <int E>
void reverseBlocks(const uint8_t* source, uint8_t* destination, size_t count) {
  constexpr size_t kB = Block::kBytes;
  const size_t bytes = count * E;
  if (bytes < kB) {
    reverseCopy<Neon, E>(source, destination, count);
    return;
  }
  const Block::Reversal reverse;
  // The destination walks forwards and the source backwards, four blocks
  // at a time, each four loaded in ascending order (so one pointer that the
  // loads advance serves them) before any is stored.
  const uint8_t* from = source + bytes;
  uint8_t* to = destination;
  for (size_t n = bytes / (4 * kB); n != 0; --n) {
    from -= 4 * kB;
    const Block::V a = reversedBlock<E>(from, reverse);
    const Block::V b = reversedBlock<E>(from + kB, reverse);
    const Block::V c = reversedBlock<E>(from + 2 * kB, reverse);
    const Block::V d = reversedBlock<E>(from + 3 * kB, reverse);
    Block::store(to, d);
    Block::store(to + kB, c);
    Block::store(to + 2 * kB, b);
    Block::store(to + 3 * kB, a);
    to += 4 * kB;
  }
  for (size_t n = bytes / kB % 4; n != 0; --n, to += kB) {
    from -= kB;
    Block::store(to, reversedBlock<E>(from, reverse));
  }
  if (bytes % kB != 0) Block::store(destination + (bytes - kB), reversedBlock<E>(source, reverse));
}

// In-place reversal of `count` elements: blocks from both ends, two from
// each at a time while they do not meet (each block loaded before any
// store that covers it), then one from each, the middle, under two blocks,
// with 16-byte vectors.
template <int E>
inline void mirrorBlocks(uint8_t* row, int32_t count) {
  constexpr size_t kB = Block::kBytes;
  const Block::Reversal reverse;
  // span: the bytes still to mirror, from l (the next block from the left)
  // to r + kB (r: the next block from the right).
  size_t span = static_cast<size_t>(count) * E;
  uint8_t* l = row;
  if (span >= 2 * kB) {
    uint8_t* r = row + (span - kB);
    for (; span >= 4 * kB; span -= 4 * kB, l += 2 * kB, r -= 2 * kB) {
      const Block::V a = reversedBlock<E>(l, reverse);
      const Block::V b = reversedBlock<E>(l + kB, reverse);
      const Block::V c = reversedBlock<E>(r - kB, reverse);
      const Block::V d = reversedBlock<E>(r, reverse);
      Block::store(l, d);
      Block::store(l + kB, c);
      Block::store(r - kB, b);
      Block::store(r, a);
    }
    if (span >= 2 * kB) {
      const Block::V a = reversedBlock<E>(l, reverse);
      const Block::V d = reversedBlock<E>(r, reverse);
      Block::store(l, d);
      Block::store(r, a);
      span -= 2 * kB;
      l += kB;
    }
  }
  mirrorRow<Neon, E>(l, static_cast<int32_t>(span / E));
}

// The clockwise turn of an 8-row tile of E-byte elements: tile(bottom,
// out) loads the rows from `bottom` (the tile's last row) upwards and
// stores the turned rows from `out` downwards. Tiles are kCols elements
// wide; the last strip of rows and the last tile of each strip are moved
// back to end at the edge (overlappingBlocks). Needs width >= kCols and
// height >= 8. The strides (positive) are unsigned here: gcc then keeps the
// store offsets of a tile in registers across the loop instead of adding
// them up for every tile.
template <int E, size_t kCols, class Tile>
inline void forEachTile8(const uint8_t* source, size_t sourceStride, size_t w, size_t h, uint8_t* destination,
                         size_t destinationStride, Tile tile) {
  overlappingBlocks<8>(h, [=](size_t i0) FOLVEX_ALWAYS_INLINE {
    const uint8_t* bottom = source + (i0 + 7) * sourceStride;
    uint8_t* column = destination + E * (h - 8 - i0);
    overlappingBlocks<kCols>(
        w, [=](size_t j0) FOLVEX_ALWAYS_INLINE { tile(bottom + E * j0, column + j0 * destinationStride); });
  });
}

// Stores the low halves of rows 0 to 7 at out, out + step, ..., then their
// high halves at the next eight rows (stores through uint8_t pointers).
inline void storeHalves(uint8_t* out, size_t step, uint32x4_t r0, uint32x4_t r1, uint32x4_t r2, uint32x4_t r3,
                        uint32x4_t r4, uint32x4_t r5, uint32x4_t r6, uint32x4_t r7) {
  const auto low = [](uint32x4_t v) { return vreinterpret_u8_u32(vget_low_u32(v)); };
  const auto high = [](uint32x4_t v) { return vreinterpret_u8_u32(vget_high_u32(v)); };
  vst1_u8(out, low(r0));
  vst1_u8(out + step, low(r1));
  vst1_u8(out + 2 * step, low(r2));
  vst1_u8(out + 3 * step, low(r3));
  vst1_u8(out + 4 * step, low(r4));
  vst1_u8(out + 5 * step, low(r5));
  vst1_u8(out + 6 * step, low(r6));
  vst1_u8(out + 7 * step, low(r7));
  vst1_u8(out + 8 * step, high(r0));
  vst1_u8(out + 9 * step, high(r1));
  vst1_u8(out + 10 * step, high(r2));
  vst1_u8(out + 11 * step, high(r3));
  vst1_u8(out + 12 * step, high(r4));
  vst1_u8(out + 13 * step, high(r5));
  vst1_u8(out + 14 * step, high(r6));
  vst1_u8(out + 15 * step, high(r7));
}

// Bytes: 8 x 16 tiles. Each register holds a row's 16 bytes; the rounds of
// transposition (bytes of row pairs, 16-bit units of row quads, 32-bit
// halves) run on both 8 x 8 halves at once, so a result register holds
// destination row c in its low half and row c + 8 in its high half.
void rotateBytes90Neon(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                       uint8_t* destination, int32_t destinationStride) {
  if (width < 16 || height < 8) {
    plainGeometryKernels().rotateBytes90(source, sourceStride, width, height, destination, destinationStride);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const ptrdiff_t up = -static_cast<ptrdiff_t>(sourceStride);
  const size_t down = static_cast<size_t>(destinationStride);
  forEachTile8<1, 16>(source, static_cast<size_t>(sourceStride), w, h, destination, down,
                      [=](const uint8_t* p, uint8_t* out) FOLVEX_ALWAYS_INLINE {
    // One pointer that each load moves up a row.
    const auto next = [&p, up]() FOLVEX_ALWAYS_INLINE {
      const uint8x16_t v = vld1q_u8(p);
      p += up;
      return v;
    };
    const uint8x16_t r0 = next(), r1 = next();
    const uint8x16x2_t t01 = vtrnq_u8(r0, r1);
    const uint8x16_t r2 = next(), r3 = next();
    const uint8x16x2_t t23 = vtrnq_u8(r2, r3);
    const uint8x16_t r4 = next(), r5 = next();
    const uint8x16x2_t t45 = vtrnq_u8(r4, r5);
    const uint8x16_t r6 = next(), r7 = next();
    const uint8x16x2_t t67 = vtrnq_u8(r6, r7);
    const uint16x8x2_t u02 = vtrnq_u16(vreinterpretq_u16_u8(t01.val[0]), vreinterpretq_u16_u8(t23.val[0]));
    const uint16x8x2_t u13 = vtrnq_u16(vreinterpretq_u16_u8(t01.val[1]), vreinterpretq_u16_u8(t23.val[1]));
    const uint16x8x2_t u46 = vtrnq_u16(vreinterpretq_u16_u8(t45.val[0]), vreinterpretq_u16_u8(t67.val[0]));
    const uint16x8x2_t u57 = vtrnq_u16(vreinterpretq_u16_u8(t45.val[1]), vreinterpretq_u16_u8(t67.val[1]));
    const uint32x4x2_t c04 = vtrnq_u32(vreinterpretq_u32_u16(u02.val[0]), vreinterpretq_u32_u16(u46.val[0]));
    const uint32x4x2_t c15 = vtrnq_u32(vreinterpretq_u32_u16(u13.val[0]), vreinterpretq_u32_u16(u57.val[0]));
    const uint32x4x2_t c26 = vtrnq_u32(vreinterpretq_u32_u16(u02.val[1]), vreinterpretq_u32_u16(u46.val[1]));
    const uint32x4x2_t c37 = vtrnq_u32(vreinterpretq_u32_u16(u13.val[1]), vreinterpretq_u32_u16(u57.val[1]));
    // Destination rows 0 to 7 from the low halves, 8 to 15 from the high ones.
    storeHalves(out, down, c04.val[0], c15.val[0], c26.val[0], c37.val[0], c04.val[1], c15.val[1], c26.val[1],
                c37.val[1]);
  });
}

// Pairs: 8 x 8 tiles, a row's eight pairs per register (pairs of row
// pairs, pair-couples of row quads, then the 64-bit halves exchanged).
void rotatePairs90Neon(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                       uint8_t* destination, int32_t destinationStride) {
  if (width < 8 || height < 8) {
    plainGeometryKernels().rotatePairs90(source, sourceStride, width, height, destination, destinationStride);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const ptrdiff_t up = -static_cast<ptrdiff_t>(sourceStride);
  const size_t down = static_cast<size_t>(destinationStride);
  forEachTile8<2, 8>(source, static_cast<size_t>(sourceStride), w, h, destination, down,
                     [=](const uint8_t* p, uint8_t* out) FOLVEX_ALWAYS_INLINE {
    const auto row = [=](int t) { return vreinterpretq_u16_u8(vld1q_u8(p + t * up)); };
    const uint16x8x2_t t01 = vtrnq_u16(row(0), row(1));
    const uint16x8x2_t t23 = vtrnq_u16(row(2), row(3));
    const uint16x8x2_t t45 = vtrnq_u16(row(4), row(5));
    const uint16x8x2_t t67 = vtrnq_u16(row(6), row(7));
    const uint32x4x2_t u02 = vtrnq_u32(vreinterpretq_u32_u16(t01.val[0]), vreinterpretq_u32_u16(t23.val[0]));
    const uint32x4x2_t u13 = vtrnq_u32(vreinterpretq_u32_u16(t01.val[1]), vreinterpretq_u32_u16(t23.val[1]));
    const uint32x4x2_t u46 = vtrnq_u32(vreinterpretq_u32_u16(t45.val[0]), vreinterpretq_u32_u16(t67.val[0]));
    const uint32x4x2_t u57 = vtrnq_u32(vreinterpretq_u32_u16(t45.val[1]), vreinterpretq_u32_u16(t67.val[1]));
    // Destination row c is the low halves of the c-th of u02.0, u13.0,
    // u02.1, u13.1 and of u46.0, u57.0, u46.1, u57.1; row c + 4 their high halves.
    const auto joined = [](uint32x2_t a, uint32x2_t b) { return vreinterpretq_u8_u32(vcombine_u32(a, b)); };
    vst1q_u8(out, joined(vget_low_u32(u02.val[0]), vget_low_u32(u46.val[0])));
    vst1q_u8(out + down, joined(vget_low_u32(u13.val[0]), vget_low_u32(u57.val[0])));
    vst1q_u8(out + 2 * down, joined(vget_low_u32(u02.val[1]), vget_low_u32(u46.val[1])));
    vst1q_u8(out + 3 * down, joined(vget_low_u32(u13.val[1]), vget_low_u32(u57.val[1])));
    vst1q_u8(out + 4 * down, joined(vget_high_u32(u02.val[0]), vget_high_u32(u46.val[0])));
    vst1q_u8(out + 5 * down, joined(vget_high_u32(u13.val[0]), vget_high_u32(u57.val[0])));
    vst1q_u8(out + 6 * down, joined(vget_high_u32(u02.val[1]), vget_high_u32(u46.val[1])));
    vst1q_u8(out + 7 * down, joined(vget_high_u32(u13.val[1]), vget_high_u32(u57.val[1])));
  });
}

// The copy of rotation 0. armv7 moves 32 bytes per instruction
// (vld1.8 {d0-d3}, which gcc 12 cannot emit from intrinsics and clang 14
// emits with a 32-byte alignment hint, a fault on unaligned data), 512
// bytes a step, in assembly; arm64 64 bytes per instruction, also in
// assembly, as both compilers split vld1q_u8_x4 and vst1q_u8_x4 into pairs
// of 32-byte loads and stores (twice the instructions).
#if defined(__arm__)
// `steps` times 512 bytes.
inline void copySteps512(const uint8_t* source, uint8_t* destination, size_t steps) {
  asm volatile(
      FOLVEX_ARMV7_SHORT_LOOP_START
      ".rept 4                             \n"
      "vld1.8     {d0-d3}, [%[s]]!         \n"
      "vld1.8     {d4-d7}, [%[s]]!         \n"
      "vld1.8     {d16-d19}, [%[s]]!       \n"
      "vld1.8     {d20-d23}, [%[s]]!       \n"
      "vst1.8     {d0-d3}, [%[d]]!         \n"
      "vst1.8     {d4-d7}, [%[d]]!         \n"
      "vst1.8     {d16-d19}, [%[d]]!       \n"
      "vst1.8     {d20-d23}, [%[d]]!       \n"
      ".endr                               \n"
      "subs       %[n], %[n], #1           \n"
      FOLVEX_ARMV7_SHORT_LOOP_BRANCH
      : [s] "+r"(source), [d] "+r"(destination), [n] "+r"(steps)
      :
      : "cc", "memory", "q0", "q1", "q2", "q3", "q8", "q9", "q10", "q11");
}

// `steps` times 32 bytes.
inline void copySteps32(const uint8_t* source, uint8_t* destination, size_t steps) {
  asm volatile(
      FOLVEX_ARMV7_SHORT_LOOP_START
      "vld1.8     {d0-d3}, [%[s]]!         \n"
      "subs       %[n], %[n], #1           \n"
      "vst1.8     {d0-d3}, [%[d]]!         \n"
      FOLVEX_ARMV7_SHORT_LOOP_BRANCH
      : [s] "+r"(source), [d] "+r"(destination), [n] "+r"(steps)
      :
      : "cc", "memory", "q0", "q1");
}
#else
inline void copySteps32(const uint8_t* source, uint8_t* destination, size_t steps) {
  for (; steps != 0; --steps, source += 32, destination += 32) {
    vst1q_u8(destination, vld1q_u8(source));
    vst1q_u8(destination + 16, vld1q_u8(source + 16));
  }
}

#if defined(__aarch64__)
// `steps` times 512 bytes.
inline void copySteps512(const uint8_t* source, uint8_t* destination, size_t steps) {
  asm volatile(
      "1:                                         \n"
      ".rept 8                                    \n"
      "ld1        {v0.16b-v3.16b}, [%[s]], #64    \n"
      "st1        {v0.16b-v3.16b}, [%[d]], #64    \n"
      ".endr                                      \n"
      "subs       %[n], %[n], #1                  \n"
      "b.ne       1b                              \n"
      : [s] "+r"(source), [d] "+r"(destination), [n] "+r"(steps)
      :
      : "cc", "memory", "v0", "v1", "v2", "v3");
}
#else
// The host's SIMDe has no multi-register stores.
inline void copySteps512(const uint8_t* source, uint8_t* destination, size_t steps) {
  copySteps32(source, destination, 16 * steps);
}
#endif
#endif

// Steps of 32 bytes, sixteen at a time while they fit, the last one moved
// back to end at the end (overlappingBlockRuns: source and destination never
// overlap, so rewritten bytes are equal); under 32 bytes the plain copy.
void copyBytesNeon(const uint8_t* source, uint8_t* destination, size_t count) {
  if (count < 32) {
    copyBytesPlain(source, destination, count);
    return;
  }
  overlappingBlockRuns<32>(count, [=](size_t x, size_t steps) FOLVEX_ALWAYS_INLINE {
    const size_t big = steps / 16;
    if (big != 0) copySteps512(source + x, destination + x, big);
    const size_t done = x + 512 * big;
    if (steps % 16 != 0) copySteps32(source + done, destination + done, steps % 16);
  });
}

// Whole planes, so the set-up is once per plane, not per row.
void mirrorBytesNeon(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount) {
  forEachRow(rows, stride, rowCount, [=](uint8_t* row) FOLVEX_ALWAYS_INLINE { mirrorBlocks<1>(row, count); });
}
void mirrorPairsNeon(uint8_t* rows, int32_t stride, int32_t count, int32_t rowCount) {
  forEachRow(rows, stride, rowCount, [=](uint8_t* row) FOLVEX_ALWAYS_INLINE { mirrorBlocks<2>(row, count); });
}
void reverseBytesNeon(const uint8_t* s, uint8_t* d, size_t count) { reverseBlocks<1>(s, d, count); }
void reversePairsNeon(const uint8_t* s, uint8_t* d, size_t count) { reverseBlocks<2>(s, d, count); }

constexpr GeometryKernels kNeon = {copyBytesNeon,      mirrorBytesNeon,   mirrorPairsNeon,  reverseBytesNeon,
                                   reversePairsNeon, rotateBytes90Neon, rotatePairs90Neon};

}  // namespace
}  // namespace geometry

const GeometryKernels& neonGeometryKernels() { return geometry::kNeon; }

}  // namespace folvex
