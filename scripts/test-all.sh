#!/bin/bash
# The whole test suite: host (plain, with AddressSanitizer + UBSan, with
# ThreadSanitizer), armv7 under qemu-arm on a CPU with and one without NEON,
# arm64 under qemu-aarch64, the host and both ARM targets again built with
# clang, then the extra stages of scripts/test-stages
# (valgrind memcheck of the host tests, the Java tests on the host JVM and on
# an ARM JVM, ...).
# Prints one line per stage and a closing "N passed, N failed" line.
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
logs=$root/build/logs
mkdir -p "$logs"

scripts/install-deps.sh || { echo "dependency installation failed"; exit 1; }

jobs=$(nproc)
total_pass=0
total_fail=0
failed_stages=""

# Adds the counts of a ctest log to the totals and sets $counts ("N% tests passed, F tests failed out of T").
count_ctest() {
  local line pass fail all
  line=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$1" | tail -n 1)
  if [ -z "$line" ]; then return 1; fi
  fail=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/')
  all=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
  pass=$((all - fail))
  total_pass=$((total_pass + pass))
  total_fail=$((total_fail + fail))
  counts="$pass passed, $fail failed"
}

# Adds the counts of a stage script's closing "N passed, N failed" line.
count_plain() {
  local line
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$1" | tail -n 1)
  if [ -z "$line" ]; then return 1; fi
  total_pass=$((total_pass + $(echo "$line" | cut -d' ' -f1)))
  total_fail=$((total_fail + $(echo "$line" | cut -d' ' -f3)))
  counts=$line
}

stage() {  # stage NAME COMMAND...
  local name=$1; shift
  local log=$logs/$name.log
  local start=$SECONDS
  if "$@" >"$log" 2>&1; then
    local rc=0
  else
    local rc=1
  fi
  local counts=""
  case $name in
    test-*) count_ctest "$log" ;;
    build-*) ;;
    *) count_plain "$log" ;;
  esac
  if [ $rc -ne 0 ]; then
    failed_stages="$failed_stages $name"
    if [ -z "$counts" ]; then total_fail=$((total_fail + 1)); fi
    echo "FAIL  $name ($((SECONDS - start)) s) $counts — log: $log"
    tail -n 40 "$log" | sed 's/^/    /'
  else
    echo "ok    $name ($((SECONDS - start)) s) $counts"
  fi
}

build_preset() {
  cmake --preset "$1" && cmake --build --preset "$1" -j "$jobs"
}

stage build-host build_preset host
stage test-host ctest --preset host -j "$jobs"
stage build-host-asan build_preset host-asan
stage test-host-asan ctest --preset host-asan -j "$jobs"
stage build-host-tsan build_preset host-tsan
stage test-host-tsan ctest --preset host-tsan -j "$jobs"
stage build-armv7 build_preset armv7
stage test-armv7-neon ctest --preset armv7-neon -j "$jobs"
stage test-armv7-noneon ctest --preset armv7-noneon -j "$jobs"
stage build-arm64 build_preset arm64
stage test-arm64 ctest --preset arm64 -j "$jobs"
stage build-host-clang build_preset host-clang
stage test-host-clang ctest --preset host-clang -j "$jobs"
stage build-armv7-clang build_preset armv7-clang
stage test-armv7-clang-neon ctest --preset armv7-clang-neon -j "$jobs"
stage test-armv7-clang-noneon ctest --preset armv7-clang-noneon -j "$jobs"
stage build-arm64-clang build_preset arm64-clang
stage test-arm64-clang ctest --preset arm64-clang -j "$jobs"
stage build-armv7-asan build_preset armv7-asan
stage test-armv7-asan-neon ctest --preset armv7-asan-neon -j "$jobs"
stage test-armv7-asan-noneon ctest --preset armv7-asan-noneon -j "$jobs"
stage build-arm64-asan build_preset arm64-asan
stage test-arm64-asan ctest --preset arm64-asan -j "$jobs"

for extra in scripts/test-stages/*.sh; do
  [ -f "$extra" ] || continue
  name=$(basename "$extra" .sh)
  # A stage script prints "N passed, N failed" as its last line.
  stage "$name" bash "$extra"
done

echo
if [ -n "$failed_stages" ]; then echo "failed stages:$failed_stages"; fi
echo "$total_pass passed, $total_fail failed"
[ -z "$failed_stages" ] && [ "$total_fail" -eq 0 ]
