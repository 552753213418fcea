#!/bin/sh
# Builds the host benchmark for both compilers, each exactly as the shipped
# library is built (presets host-bench and host-bench-clang: the host and
# host-clang configurations plus the benchmark), runs them one after the
# other with repetitions and prints one table of medians with a column group
# per compiler (bench/table.py). Extra arguments go to both benchmarks, e.g.
# --benchmark_filter=statistics. Each run's Google Benchmark output goes to
# build/<preset>/bench.log, its results to build/<preset>/bench.json.
# The peers (libyuv, OpenCV) are installed here, not by install-deps.sh: the
# test command never builds the benchmark.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
missing=""
for p in libyuv-dev libopencv-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
presets="host-bench host-bench-clang"
for preset in $presets; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${BENCH_JOBS:-8}" --target folvex_bench >/dev/null
done
results=""
for preset in $presets; do
  out=build/$preset/bench.json
  build/$preset/bench/folvex_bench --benchmark_out="$out" --benchmark_out_format=json "$@" \
    >"build/$preset/bench.log" 2>&1 || { tail -n 20 "build/$preset/bench.log"; exit 1; }
  results="$results $out"
done
# shellcheck disable=SC2086
/usr/bin/python3 bench/table.py $results
