#!/bin/bash
# needs: host
# The Java tests on the host JVM against build/host's libfolvex_image.so.
set -uo pipefail
cd "$(dirname "$0")/../.."
if [ ! -f build/host/build.ninja ]; then
  cmake --preset host >/dev/null || { echo "cmake --preset host failed"; echo "0 passed, 1 failed"; exit 1; }
fi
cmake --build --preset host -j8 --target folvex_image folvex folvex_image_table >/dev/null ||
  { echo "building the host library failed"; echo "0 passed, 1 failed"; exit 1; }
exec java/scripts/run-tests.sh build/host/libfolvex_image.so build/java-host java
