# Debian's clang for the target FOLVEX_CLANG_TARGET (a GNU triple), against
# the gcc cross toolchain of that triple: its sysroot, binutils, libstdc++
# and libgcc. Included by the *-clang.cmake files after their target's facts.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${FOLVEX_CLANG_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${FOLVEX_CLANG_TARGET})
set(CMAKE_ASM_COMPILER_TARGET ${FOLVEX_CLANG_TARGET})
