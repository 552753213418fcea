/* Shapes of the counted loops in loops_armv7.S and loops_arm64.S: each
 * loop runs its padding plus a decrement and a branch per iteration and one
 * return, so n iterations execute n * (PAD + 2) + 1 instructions (Thumb:
 * n * (2 * PAD + 2) + 1, its padding being pairs of a 16- and a 32-bit
 * instruction). The long loop exceeds qemu's 512 instructions per block and
 * starts 8 bytes before a page boundary. */
#ifndef FOLVEX_BENCH_ARM_TEST_LOOPS_H
#define FOLVEX_BENCH_ARM_TEST_LOOPS_H

#define LOOP_SHORT_PAD 5
#define LOOP_LONG_PAD 700
#define LOOP_THUMB_PAD 3

#endif
