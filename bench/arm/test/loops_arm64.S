// Counted loops for the plugin test. Each takes its iteration count (at
// least 1) in x0 and clobbers x1.
#include "loops.h"

  .text

  .macro a64_loop name, pad
  .balign 4
  .global \name, \name\()_end
  .type \name, %function
\name:
1:
  .rept \pad
  add x1, x1, #1
  .endr
  subs x0, x0, #1
  b.ne 1b
  ret
\name\()_end:
  .size \name, . - \name
  .endm

  a64_loop loop_short, LOOP_SHORT_PAD
  a64_loop loop_outside, LOOP_SHORT_PAD

  .balign 4096
  .skip 4096 - 8
  a64_loop loop_long, LOOP_LONG_PAD

  .section .note.GNU-stack, "", %progbits
