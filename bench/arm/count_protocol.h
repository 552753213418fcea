/* The guest's side of the instruction-count plugin's protocol
 * (plugin/insn_count.c): one system call number Linux leaves unused, its
 * commands, and the number of ranges. Shared by the plugin (C) and the guest
 * programs. */
#ifndef FOLVEX_BENCH_ARM_COUNT_PROTOCOL_H
#define FOLVEX_BENCH_ARM_COUNT_PROTOCOL_H

#define COUNT_SYSCALL 0x7c15
#define COUNT_RANGE 1
#define COUNT_ON 2
#define COUNT_OFF 3
#define COUNT_REPORT 4
#define COUNT_RESET 5
#define COUNT_PROFILE 6
#define COUNT_SLOTS 8

#endif
