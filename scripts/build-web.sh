#!/bin/sh
# Builds the web package folvex-image (preset wasm, target folvex_web) and
# puts it in build/web/folvex-image: the folder to serve or to npm pack.
# Prints that folder's path.
set -eu
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs  # emscripten's own tools need acorn
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Quiet unless it fails (CMake warns about shared libraries on this target).
if ! { [ -f build/wasm/build.ninja ] || cmake --preset wasm; } >"$log" 2>&1 ||
   ! cmake --build --preset wasm --target folvex_web -j"${BUILD_JOBS:-4}" >>"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
out=build/web/folvex-image
rm -rf "$out"
mkdir -p "$out"
cp build/wasm/web/folvex-image/* "$out"/
cp LICENSE "$out"/
echo "$(pwd)/$out"
