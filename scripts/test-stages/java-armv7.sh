#!/bin/bash
# The Java tests on Debian's 32-bit ARM JVM (armhf openjdk-17-jre-headless)
# under qemu-arm against build/armv7's libfolvex_image-v7a.so: the
# deployment ABI end to end. The JVM is unpacked once into build/armhf-jre.
set -uo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "$*"; echo "0 passed, 1 failed"; exit 1; }
if [ ! -f build/armv7/build.ninja ]; then
  cmake --preset armv7 >/dev/null || fail "cmake --preset armv7 failed"
fi
cmake --build --preset armv7 -j8 --target folvex_image >/dev/null || fail "building the armv7 library failed"
java/scripts/fetch-armhf-jre.sh build/armhf-jre || fail "could not unpack the armhf JRE"
root=$(pwd)/build/armhf-jre/root
# A Cortex-A15 has NEON, so the library's vector paths run.
exec java/scripts/run-tests.sh build/armv7/libfolvex_image-v7a.so build/java-armv7 \
  qemu-arm -cpu cortex-a15 -L "$root" "$root/usr/lib/jvm/java-17-openjdk-armhf/bin/java"
