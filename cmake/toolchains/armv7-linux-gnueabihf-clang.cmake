# ARMv7-A hard-float, Debian's clang with the armhf gcc cross toolchain.
# Tests run under qemu-arm.
include(${CMAKE_CURRENT_LIST_DIR}/armv7-common.cmake)
set(FOLVEX_CLANG_TARGET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/clang-cross.cmake)
