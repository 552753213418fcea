#!/bin/bash
# needs: armv7 host
# The Java tests on Debian's 32-bit ARM JVM (armhf openjdk-17-jre-headless)
# under qemu-arm against build/armv7's libfolvex_image-v7a.so: the
# deployment ABI end to end, once on a CPU with NEON (Cortex-A15) and once
# on one without (Cortex-R5F), so both the vector and the plain paths run.
# The JVM is unpacked once into build/armhf-jre; the host's folvex tool
# provides the sample sequence's expected decisions and reads the image table.
set -uo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "$*"; echo "0 passed, 1 failed"; exit 1; }
if [ ! -f build/armv7/build.ninja ]; then
  cmake --preset armv7 >/dev/null || fail "cmake --preset armv7 failed"
fi
cmake --build --preset armv7 -j8 --target folvex_image >/dev/null || fail "building the armv7 library failed"
# The host's folvex tool gives the expected decisions on the sample sequence.
if [ ! -f build/host/build.ninja ]; then
  cmake --preset host >/dev/null || fail "cmake --preset host failed"
fi
cmake --build --preset host -j8 --target folvex folvex_image_table >/dev/null || fail "building the folvex tool failed"
java/scripts/fetch-armhf-jre.sh build/armhf-jre || fail "could not unpack the armhf JRE"
root=$(pwd)/build/armhf-jre/root

passed=0 failed=0 skipped=0 status=0
for cpu in cortex-a15 cortex-r5f; do
  echo "=== $cpu"
  log=build/java-armv7-$cpu.log
  # The loader's tests start JVMs through qemu-arm, a host program: the JVM's
  # default spawn helper is an ARM program, which the host cannot exec.
  java/scripts/run-tests.sh build/armv7/libfolvex_image-v7a.so "build/java-armv7-$cpu" \
    qemu-arm -cpu "$cpu" -L "$root" "$root/usr/lib/jvm/java-17-openjdk-armhf/bin/java" \
    -Djdk.lang.Process.launchMechanism=VFORK >"$log" 2>&1 || status=1
  cat "$log"
  counts=$(tail -n 1 "$log")
  if [[ $counts =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed,\ ([0-9]+)\ skipped$ ]]; then
    passed=$((passed + BASH_REMATCH[1])) failed=$((failed + BASH_REMATCH[2])) skipped=$((skipped + BASH_REMATCH[3]))
  else
    failed=$((failed + 1)) status=1
  fi
  echo "=== $cpu: $counts"
done
echo "$passed passed, $failed failed, $skipped skipped"
exit $status
