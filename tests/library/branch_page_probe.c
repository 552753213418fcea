/* Marked armv7 loops that break the rule check_branch_pages.py checks, to
   show that it fails on them (Thumb state, the code starts a 4 KB page):
   - the first closes with a 32-bit branch on the page's last halfword,
     after a 32-bit instruction, so the linker sends it through a veneer;
   - the second closes with a 32-bit branch that is 4-byte aligned here but
     has a 16-bit instruction in its body, so it could land there after
     another edit. */
#if defined(__arm__) && defined(__thumb2__)
__asm__(
    ".text                                  \n"
    ".syntax unified                        \n"
    ".thumb                                 \n"
    ".balign 4096                           \n"
    ".global folvex_branch_page_probe       \n"
    ".type folvex_branch_page_probe, %function \n"
    ".thumb_func                            \n"
    "folvex_branch_page_probe:              \n"
    ".pushsection .debug_folvex_armv7_loops, \"\", %progbits \n"
    ".4byte 1f                              \n"
    ".4byte 2f                              \n"
    ".popsection                            \n"
    "1:                                     \n"
    ".rept 1022                             \n"
    "add.w   r0, r0, #1                     \n"
    ".endr                                  \n"
    "nop                                    \n"
    "subs.w  r1, r1, #1                     \n"
    "bgt.w   1b                             \n" /* at offset 0xffe */
    "nop                                    \n"
    "2:                                     \n"
    "adds    r0, r0, #1                     \n"
    "add.w   r0, r0, #1                     \n"
    "subs.w  r1, r1, #1                     \n"
    "bgt.w   2b                             \n"
    "bx      lr                             \n");
#endif
