# AArch64, Debian's clang against the gcc cross toolchain: its sysroot,
# binutils, libstdc++ and libgcc. Tests run under qemu-aarch64.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-common.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_ASM_COMPILER_TARGET aarch64-linux-gnu)
