#!/bin/bash
# The ARM instruction counts: every native method of the shipped library
# under qemu with the counting plugin, on a Cortex-A15 (NEON paths), a
# Cortex-R5F (plain paths) and AArch64, beside libyuv and OpenCV doing the
# same jobs (bench/README.md, "ARM instruction counts").
#
#   scripts/bench-arm.sh                     build, count, write the tables into bench/README.md
#   scripts/bench-arm.sh --no-peers          ours only, tables on standard output (no download)
#   scripts/bench-arm.sh --update-baseline   rewrite bench/arm/baseline.txt from this build
#   scripts/bench-arm.sh --profile JOB [--compiler gcc|clang] [--target armv7-neon|armv7-plain|arm64] [--size WxH]
#                          [--blocks N]      one job's instructions by function (and its N hottest blocks)
#
# It builds the ARM presets of every compiler that has them (armv7, arm64
# and their -clang twins) as the test command does, and the peers once
# into build/arm-peers (a private apt state; the machine's packages and
# architectures are untouched). Results: build/arm-counts.json.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=table
case ${1:-} in
  --no-peers) mode=ours ;;
  --update-baseline) mode=baseline ;;
  --profile) mode=profile; shift ;;
  "") ;;
  *) echo "usage: see the head of $0" >&2; exit 2 ;;
esac

scripts/install-deps.sh
jobs=${BENCH_JOBS:-8}
for preset in $(/usr/bin/python3 bench/arm/armcount.py presets); do
  [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target folvex_armcount >/dev/null
done

case $mode in
  baseline) exec /usr/bin/python3 bench/arm/armcount.py check --update ;;
  profile) exec /usr/bin/python3 bench/arm/armcount.py profile "$@" ;;
  ours)
    /usr/bin/python3 bench/arm/armcount.py measure --out build/arm-counts.json
    exec /usr/bin/python3 bench/arm/armcount.py table build/arm-counts.json ;;
esac

peers=build/arm-peers
bench/arm/peers/fetch.sh "$peers"
libyuv=$(ls -d "$(pwd)/$peers"/src/libyuv-*/ | head -n 1)
for arch in armv7 arm64; do
  toolchain=$(pwd)/cmake/toolchains/$([ $arch = armv7 ] && echo armv7-linux-gnueabihf || echo aarch64-linux-gnu).cmake
  opencv=()
  [ $arch = arm64 ] && opencv=(-DFOLVEX_OPENCV_ROOT="$(pwd)/$peers/arm64-root")
  if [ ! -f "$peers/$arch/build.ninja" ]; then
    cmake -S bench/arm/peers -B "$peers/$arch" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DFOLVEX_LIBYUV_SOURCE="$libyuv" "${opencv[@]}" >/dev/null
  fi
  cmake --build "$peers/$arch" -j "$jobs" >/dev/null
done
/usr/bin/python3 bench/arm/armcount.py measure --out build/arm-counts.json --peers "$peers"
/usr/bin/python3 bench/arm/armcount.py table build/arm-counts.json --readme bench/README.md
/usr/bin/python3 bench/arm/armcount.py table build/arm-counts.json
