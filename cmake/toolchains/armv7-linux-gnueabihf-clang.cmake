# ARMv7-A hard-float, Debian's clang against the gcc cross toolchain: its
# sysroot, binutils, libstdc++ and libgcc. Tests run under qemu-arm.
include(${CMAKE_CURRENT_LIST_DIR}/armv7-common.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET arm-linux-gnueabihf)
set(CMAKE_CXX_COMPILER_TARGET arm-linux-gnueabihf)
set(CMAKE_ASM_COMPILER_TARGET arm-linux-gnueabihf)
