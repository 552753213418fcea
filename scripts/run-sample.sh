#!/bin/sh
# The main job on the bundled sample frames: installs what the build needs,
# builds the folvex tool and runs the scanner's capture loop over the sample
# sequence, writing an HTML report beside the build.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host --target folvex >/dev/null
build/host/tools/folvex/folvex scan samples/sequence --report build/sample-report.html
