# ARMv7-A hard-float, Debian's cross gcc; tests run under qemu-arm.
include(${CMAKE_CURRENT_LIST_DIR}/armv7-common.cmake)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
