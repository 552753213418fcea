#!/bin/bash
# needs: host armv7 arm64
# libfolvex as its users get it: `cmake --install` of each target's build into
# a temporary prefix, then an outside C program (tests/install/consumer)
# built against it with find_package (linked to the shared library, and to
# the archive) and with pkg-config, and run: natively on the host, under
# qemu on armv7 (a Cortex-A15 with NEON and a Cortex-R5F without) and arm64.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source scripts/test-stages/checks.bash

for preset in host armv7 arm64; do
  case $preset in
    host) toolchain="" cc=gcc emulators=("") ;;
    armv7)
      toolchain=$root/cmake/toolchains/armv7-linux-gnueabihf.cmake cc=arm-linux-gnueabihf-gcc
      emulators=("env QEMU_CPU=cortex-a15 qemu-arm -L /usr/arm-linux-gnueabihf"
                 "env QEMU_CPU=cortex-r5f qemu-arm -L /usr/arm-linux-gnueabihf") ;;
    arm64)
      toolchain=$root/cmake/toolchains/aarch64-linux-gnu.cmake cc=aarch64-linux-gnu-gcc
      emulators=("qemu-aarch64 -L /usr/aarch64-linux-gnu") ;;
  esac
  prefix=$work/$preset/prefix
  if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null || { echo "cmake --preset $preset failed"; failed=$((failed + 1)); continue; }
  fi
  run "$preset: build" cmake --build --preset "$preset" -j8 --target folvex_shared folvex_archive
  run "$preset: install" cmake --install "build/$preset" --prefix "$prefix"
  for linkage in shared static; do
    build=$work/$preset/cmake-$linkage
    static=OFF
    [ $linkage = static ] && static=ON
    run "$preset: find_package ($linkage)" cmake -S tests/install/consumer -B "$build" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$prefix" -DCONSUMER_STATIC=$static \
      ${toolchain:+-DCMAKE_TOOLCHAIN_FILE=$toolchain}
    run "$preset: build ($linkage)" cmake --build "$build"
    for emulator in "${emulators[@]}"; do
      # shellcheck disable=SC2086
      run "$preset: run ($linkage${emulator:+, ${emulator%% qemu*}})" $emulator "$build/consumer"
    done
  done
  # pkg-config, as a Makefile would use it (the installed .pc names the
  # prefix relative to itself, so the temporary prefix is found).
  pc="env PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig pkg-config"
  run "$preset: pkg-config version" test "$($pc --modversion folvex)" = "$(sed -n 's/^project(folvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
  # shellcheck disable=SC2046
  run "$preset: build (pkg-config)" $cc -std=c99 -Wall -Wextra -Werror -pedantic \
    -DEXPECTED_VERSION="\"$($pc --modversion folvex)\"" $($pc --cflags folvex) tests/install/consumer/consumer.c \
    -o "$work/$preset/consumer-pc" $($pc --libs folvex) -Wl,-rpath,"$prefix/lib"
  for emulator in "${emulators[@]}"; do
    # shellcheck disable=SC2086
    run "$preset: run (pkg-config${emulator:+, ${emulator%% qemu*}})" $emulator "$work/$preset/consumer-pc"
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
