#!/bin/sh
# The main job on the bundled sample frames: builds the host tools and runs them.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host --target folvex >/dev/null
build/host/tools/folvex/folvex stats samples/page-320x240.pgm
