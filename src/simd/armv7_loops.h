// Loop frames for the armv7 loops written in assembly.
//
// The linker's Cortex-A8 erratum fix sends a 32-bit Thumb branch whose first
// halfword is the last one of a 4 KB page (after a 32-bit instruction)
// through a veneer: two more instructions each time a loop's closing branch
// is taken there, and which loop meets a page end changes with every edit of
// the library. 16-bit branches are never touched. So a loop closes either
// with a 16-bit branch (FOLVEX_ARMV7_SHORT_LOOP_*; gcc's assembler refuses a
// body too long for it, clang's widens the branch), or, where the body is
// too long for that, starts 4-byte aligned and takes only 32-bit
// instructions (FOLVEX_ARMV7_LOOP_*), so that no instruction starts at a
// page's last halfword.
//
// Each loop start also leaves its address in the section
// .debug_folvex_armv7_loops (not loaded; a debug name, so that the linker's
// garbage collection keeps it and stripping drops it): the library checks
// (tests/library/check_branch_pages.py) find every such loop in the linked
// library and fail when one has left both forms.
#pragma once

#if defined(__arm__) && !defined(FOLVEX_NEON_EMULATED)
#if defined(__thumb__)
#define FOLVEX_ARMV7_WIDE ".w"
#define FOLVEX_ARMV7_NARROW ".n"
#else
#define FOLVEX_ARMV7_WIDE ""
#define FOLVEX_ARMV7_NARROW ""
#endif

#define FOLVEX_ARMV7_LOOP_MARK                                 \
  ".pushsection .debug_folvex_armv7_loops, \"\", %%progbits \n"     \
  ".4byte 1f                                          \n"     \
  ".popsection                                        \n"

// The loop's label is 1; its counter, the operand n, counts down to 0.
#define FOLVEX_ARMV7_LOOP_START FOLVEX_ARMV7_LOOP_MARK ".p2align 2 \n1: \n"
#define FOLVEX_ARMV7_LOOP_END                          \
  "subs" FOLVEX_ARMV7_WIDE "       %[n], %[n], #1 \n" \
  "bgt" FOLVEX_ARMV7_WIDE "        1b             \n"

// The label is 1; the loop closes with FOLVEX_ARMV7_SHORT_LOOP_BRANCH, a
// 16-bit "bgt 1b", so the flags come from the instruction the loop chooses.
#define FOLVEX_ARMV7_SHORT_LOOP_START FOLVEX_ARMV7_LOOP_MARK "1: \n"
#define FOLVEX_ARMV7_SHORT_LOOP_BRANCH "bgt" FOLVEX_ARMV7_NARROW "  1b \n"
#endif
