#!/bin/sh
# Builds the host benchmark in Release (preset host-bench), runs it with
# repetitions and prints the table of medians (bench/table.py). Extra
# arguments go to the benchmark, e.g. --benchmark_filter=statistics.
# Google Benchmark's own output goes to build/host-bench/bench.log.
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
cmake --preset host-bench >/dev/null
cmake --build --preset host-bench -j "${BENCH_JOBS:-8}" --target folvex_bench >/dev/null
out=build/host-bench/bench.json
build/host-bench/bench/folvex_bench --benchmark_out="$out" --benchmark_out_format=json "$@" \
  >build/host-bench/bench.log 2>&1 || { tail -n 20 build/host-bench/bench.log; exit 1; }
python3 bench/table.py "$out"
