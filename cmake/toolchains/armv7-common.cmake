# What every armv7 toolchain here shares: ARMv7-A hard-float against
# Debian's armhf cross sysroot, tests under qemu-arm. The baseline is
# VFPv3-D16 without NEON: only the vector sources get -mfpu=neon, so the
# plain paths really run on a CPU that lacks it. Thumb-2, as Debian's gcc
# and the NDK's clang default to.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mthumb -mfloat-abi=hard -mfpu=vfpv3-d16")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mthumb -mfloat-abi=hard -mfpu=vfpv3-d16")
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
