#!/bin/sh
# Times every job of the web package at 1280 x 720 under node against the
# native C interface on this machine, in one run: the package as shipped
# (WebAssembly with 128-bit SIMD, scripts/build-web.sh), the same package
# built without SIMD (preset wasm-plain, plain kernels only), and the C
# interface of the shipped host build for gcc and clang (presets host-bench
# and host-bench-clang, bench/web/native.c). ROUNDS rounds (default 3), each
# running the four one after the other; every figure is the median over the
# rounds of each run's median per-call time. Then the sizes of the module and
# of the package, gzipped. Prints a table (bench/web/table.py) for
# bench/README.md, "Web".
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export NODE_PATH=/usr/share/nodejs
jobs=${BENCH_JOBS:-4}
package=$(scripts/build-web.sh)
for preset in wasm-plain host-bench host-bench-clang; do
  cmake --preset "$preset" >/dev/null 2>&1
done
cmake --build --preset wasm-plain --target folvex_web -j"$jobs" >/dev/null 2>&1
for preset in host-bench host-bench-clang; do
  cmake --build --preset "$preset" --target folvex_web_native_bench -j"$jobs" >/dev/null
done
out=build/web/bench
rm -rf "$out"
mkdir -p "$out"
size=${BENCH_SIZE:-1280 720}
reps=${BENCH_REPETITIONS:-15}
round=1
while [ "$round" -le "${ROUNDS:-3}" ]; do
  # shellcheck disable=SC2086
  build/host-bench/bench/folvex_web_native_bench $size "$reps" >"$out/gcc-$round.json"
  # shellcheck disable=SC2086
  build/host-bench-clang/bench/folvex_web_native_bench $size "$reps" >"$out/clang-$round.json"
  # shellcheck disable=SC2086
  node bench/web/bench.mjs "$package" $size "$reps" >"$out/simd-$round.json"
  # shellcheck disable=SC2086
  node bench/web/bench.mjs build/wasm-plain/web/folvex-image $size "$reps" >"$out/plain-$round.json"
  round=$((round + 1))
done
tar -czf "$out/package.tgz" -C "$(dirname "$package")" "$(basename "$package")"
/usr/bin/python3 bench/web/table.py "$out" "$package" build/wasm-plain/web/folvex-image
