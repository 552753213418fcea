#!/bin/bash
# needs: armv7 arm64 armv7-clang arm64-clang
# The NEON paths' instruction counts against bench/arm/baseline.txt: every
# native method at 640 x 480 and 1920 x 1080 under qemu with the counting
# plugin, on a Cortex-A15 and on AArch64, for every compiler with ARM
# presets. A count more than 3 % over its baseline fails; one more than 3 %
# under it is reported, so the baseline gets updated
# (scripts/bench-arm.sh --update-baseline, reviewed in the commit).
# Then the same jobs through libfolvex's C interface beside the native
# methods: a job may count at most 2 % more there.
# Counts, not times: they are the same on every run.
set -uo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "$*"; echo "0 passed, 1 failed"; exit 1; }
for preset in $(/usr/bin/python3 bench/arm/armcount.py presets); do
  if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null || fail "cmake --preset $preset failed"
  fi
  cmake --build --preset "$preset" -j8 --target folvex_armcount folvex_armcount_capi >/dev/null ||
    fail "building $preset failed"
done
/usr/bin/python3 bench/arm/armcount.py check
baseline=$?
# Every job through the C interface against its native method (at most 2 %
# more instructions).
/usr/bin/python3 bench/arm/armcount.py capi
capi=$?
[ $baseline -eq 0 ] && [ $capi -eq 0 ]
