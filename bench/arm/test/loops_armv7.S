@ Counted loops for the plugin test, in ARM and in Thumb state. Each takes
@ its iteration count (at least 1) in r0 and clobbers r1 and r2.
#include "loops.h"

  .syntax unified
  .text

  .macro arm_loop name, pad
  .arm
  .balign 4
  .global \name, \name\()_end
  .type \name, %function
\name:
1:
  .rept \pad
  add r1, r1, #1
  .endr
  subs r0, r0, #1
  bne 1b
  bx lr
\name\()_end:
  .size \name, . - \name
  .endm

  arm_loop loop_short, LOOP_SHORT_PAD
  arm_loop loop_outside, LOOP_SHORT_PAD

  .balign 4096
  .skip 4096 - 8
  arm_loop loop_long, LOOP_LONG_PAD

  .thumb
  .balign 4
  .global loop_thumb, loop_thumb_end
  .type loop_thumb, %function
  .thumb_func
loop_thumb:
1:
  .rept LOOP_THUMB_PAD
  adds r1, r1, #1
  add.w r2, r2, #1
  .endr
  subs r0, r0, #1
  bne 1b
  bx lr
loop_thumb_end:
  .size loop_thumb, . - loop_thumb

  .section .note.GNU-stack, "", %progbits
