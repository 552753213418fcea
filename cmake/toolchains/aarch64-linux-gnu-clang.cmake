# AArch64, Debian's clang with the arm64 gcc cross toolchain. Tests run
# under qemu-aarch64.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-common.cmake)
set(FOLVEX_CLANG_TARGET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/clang-cross.cmake)
