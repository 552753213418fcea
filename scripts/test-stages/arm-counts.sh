#!/bin/bash
# needs: armv7 arm64 armv7-clang arm64-clang
# The NEON paths' instruction counts against bench/arm/baseline.txt: every
# native method at 640 x 480 and 1920 x 1080 under qemu with the counting
# plugin, on a Cortex-A15 and on AArch64, for every compiler with ARM
# presets. A count more than 3 % over its baseline fails; one more than 3 %
# under it is reported, so the baseline gets updated
# (scripts/bench-arm.sh --update-baseline, reviewed in the commit).
# Counts, not times: they are the same on every run.
set -uo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "$*"; echo "0 passed, 1 failed"; exit 1; }
for preset in $(python3 bench/arm/armcount.py presets); do
  if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null || fail "cmake --preset $preset failed"
  fi
  cmake --build --preset "$preset" -j8 --target folvex_armcount >/dev/null || fail "building $preset failed"
done
python3 bench/arm/armcount.py check
