#!/bin/sh
# The Python package's benchmarks (bench/python/bench.py): threads calling
# folvex.blur, the GIL hold a stand-in call can afford, one call against
# the C call, archive files per second on local Dask clusters. Installs the
# package into build/python-bench first.
# Arguments go to bench.py (e.g. "threads call" for those two only).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/python-venv.sh build/python-bench >build/python-bench.log 2>&1 || { tail -n 20 build/python-bench.log; exit 1; }
build/python-bench/bin/python bench/python/bench.py "$@"
