#!/bin/sh
# The whole capture decision per 1280 x 720 frame in headless Chromium
# (the package's CaptureDecider.next) against the native library
# (folvex_capture_feed of the host-bench build, gcc, as shipped), measured in
# turn in the same run on the same frames: the evaluation set's
# quick-turns-hd sequence (generated once into build/bench-web-browser/).
# Prints the medians and their ratio (bench/web/bench_browser.py).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
out=build/bench-web-browser
mkdir -p "$out"
cmake --preset host-bench >/dev/null
cmake --build --preset host-bench -j "${BENCH_JOBS:-4}" --target folvex_archive >/dev/null
cc -std=c99 -O2 -Wall -Wextra -Werror -Iinclude -c bench/web/capture_native.c -o "$out/capture_native.o"
c++ "$out/capture_native.o" build/host-bench/libfolvex.a -o "$out/capture_native"
scripts/build-web.sh >"$out/build-web.log" 2>&1 || { tail -n 20 "$out/build-web.log"; exit 1; }
/usr/bin/python3 eval/capture/generate.py --only quick-turns-hd --out "$out/frames" --jobs 1 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
timeout -k 10 900 /usr/bin/python3 bench/web/bench_browser.py --site build/web --native "$out/capture_native" \
  --frames "$out/frames/quick-turns-hd" --size 1280x720 --work "$work" "$@"
