#!/bin/bash
# The whole test suite: host (plain, with AddressSanitizer + UBSan, with
# ThreadSanitizer), armv7 under qemu-arm on a CPU with and one without NEON,
# arm64 under qemu-aarch64, the host and both ARM targets again built with
# clang, both ARM targets with AddressSanitizer + UBSan under qemu, then the
# extra stages of scripts/test-stages (fuzzing, valgrind memcheck of the host
# tests, the Java tests on the host JVM and on an ARM JVM, ...).
#
# Independent stages run at once. The preset builds run one after another,
# each with every CPU (two ninjas cannot share their jobs); the tests of a
# build start as soon as it is done, beside the next builds at a lower
# priority, at most TEST_STAGES (default 4) test stages at a time with
# TEST_JOBS (default 8) ctest jobs each; a stage script starts once the
# builds it needs are done.
# Every stage writes build/logs/<stage>.log and prints one line when it ends
# (so in the order they end); the closing line is "N passed, N failed".
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
logs=$root/build/logs
mkdir -p "$logs"

scripts/install-deps.sh || { echo "dependency installation failed"; exit 1; }

cpus=$(nproc)
max_tests=${TEST_STAGES:-4}
# The ctest jobs of one test stage. The stages together may ask for more
# than the CPUs: the builds keep their priority, and the long sanitizer
# suites under qemu end sooner with more of their tests at once.
test_jobs=${TEST_JOBS:-8}

# Each build and the test presets that run on it. Builds whose tests or
# stage scripts take longest come first: the sanitizer tests under qemu
# (the longest stages by far), then the builds that valgrind and the JVM
# stages need.
builds=(
  "arm64-asan: arm64-asan"
  "armv7-asan: armv7-asan-neon armv7-asan-noneon"
  "host: host"
  "armv7: armv7-neon armv7-noneon"
  "arm64: arm64"
  "host-fuzz:"
  "armv7-clang: armv7-clang-neon armv7-clang-noneon"
  "arm64-clang: arm64-clang"
  "host-asan: host-asan"
  "host-tsan: host-tsan"
  "host-clang: host-clang"
  "wasm: wasm"
)
# A stage script names the builds it needs in its own header, once, in a
# line "# needs: PRESET..." (a script without one waits for every build), and
# the stages it must not run beside, whether they pass or fail, in a line
# "# after: STAGE...".

order=()           # stage names, in the order they were defined
declare -A command # stage -> the command it runs
declare -A needs   # stage -> the stages that must pass first
declare -A after   # stage -> the stages that must end first
declare -A state   # stage -> waiting, running or done
declare -A started # stage -> $SECONDS at its start
declare -A stage_of_pid

define() {  # define NAME "NEEDS" "AFTER" COMMAND... (builds are named build-*)
  local name=$1
  order+=("$name")
  needs[$name]=$2
  after[$name]=$3
  shift 3
  command[$name]="$*"
  state[$name]=waiting
}

all_builds=""
for entry in "${builds[@]}"; do
  preset=${entry%%:*}
  define "build-$preset" "" "" build_preset "$preset"
  all_builds="$all_builds build-$preset"
  for test in ${entry#*:}; do
    define "test-$test" "build-$preset" "" ctest --preset "$test" -j "$test_jobs"
  done
done
for extra in scripts/test-stages/*.sh; do
  [ -f "$extra" ] || continue
  name=$(basename "$extra" .sh)
  wanted=$all_builds
  if grep -q '^# needs: ' "$extra"; then
    wanted=""
    for preset in $(sed -n 's/^# needs: //p' "$extra"); do wanted="$wanted build-$preset"; done
  fi
  # A stage script prints "N passed, N failed" as its last line.
  define "$name" "$wanted" "$(sed -n 's/^# after: //p' "$extra")" bash "$extra"
done

build_preset() {
  cmake --preset "$1" && cmake --build --preset "$1" -j "$cpus" || return
  # The test lists are discovered when ctest first reads them. Two test
  # stages of one build (both ARM CPUs) start together and would both write
  # them; listing the tests once here leaves them only to read.
  if [ -f "build/$1/CTestTestfile.cmake" ]; then ctest --test-dir "build/$1" -N >/dev/null; fi
}

total_pass=0
total_fail=0
failed_stages=""

# Adds the counts of a ctest log to the totals and sets $counts ("N passed, F failed").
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

start() {  # start NAME: runs the stage in the background
  local name=$1
  state[$name]=running
  started[$name]=$SECONDS
  (
    # Builds are what the other stages wait for: tests yield the CPUs to them.
    [[ $name == build-* ]] || renice -n 10 -p $BASHPID >/dev/null
    eval "${command[$name]}"
  ) >"$logs/$name.log" 2>&1 &
  stage_of_pid[$!]=$name
}

report() {  # report NAME STATUS
  local name=$1 rc=$2 log=$logs/$1.log counts=""
  state[$name]=done
  case $name in
    test-*) count_ctest "$log" ;;
    build-*) ;;
    *) count_plain "$log" ;;
  esac
  if [ "$rc" -ne 0 ]; then
    failed_stages="$failed_stages $name"
    if [ -z "$counts" ]; then total_fail=$((total_fail + 1)); fi
    echo "FAIL  $name ($((SECONDS - ${started[$name]})) s) $counts — log: $log"
    tail -n 40 "$log" | sed 's/^/    /'
  else
    echo "ok    $name ($((SECONDS - ${started[$name]})) s) $counts"
  fi
}

# Starts every stage whose needs are met while CPUs allow: one build at a
# time, at most $max_tests other stages. A stage whose need failed fails
# without running.
launch() {
  local name need ready builds_running=0 tests_running=0
  for name in "${order[@]}"; do
    [ "${state[$name]}" = running ] || continue
    if [[ $name == build-* ]]; then builds_running=$((builds_running + 1)); else tests_running=$((tests_running + 1)); fi
  done
  for name in "${order[@]}"; do
    [ "${state[$name]}" = waiting ] || continue
    ready=1
    for need in ${needs[$name]}; do
      case " $failed_stages " in
        *" $need "*)
          state[$name]=done
          failed_stages="$failed_stages $name"
          total_fail=$((total_fail + 1))
          echo "FAIL  $name — not run: $need failed"
          continue 2 ;;
      esac
      [ "${state[$need]}" = done ] || ready=0
    done
    for need in ${after[$name]}; do
      [ "${state[$need]:-done}" = done ] || ready=0
    done
    [ "$ready" = 1 ] || continue
    if [[ $name == build-* ]]; then
      [ "$builds_running" -eq 0 ] || continue
      builds_running=1
    else
      [ "$tests_running" -lt "$max_tests" ] || continue
      tests_running=$((tests_running + 1))
    fi
    start "$name"
  done
}

began=$SECONDS
while :; do
  launch
  [ ${#stage_of_pid[@]} -gt 0 ] || break
  finished=""
  wait -n -p finished
  rc=$?
  [ -n "$finished" ] || continue
  name=${stage_of_pid[$finished]}
  unset "stage_of_pid[$finished]"
  report "$name" "$rc"
done

echo
if [ -n "$failed_stages" ]; then echo "failed stages:$failed_stages"; fi
echo "all stages in $((SECONDS - began)) s"
echo "$total_pass passed, $total_fail failed"
[ -z "$failed_stages" ] && [ "$total_fail" -eq 0 ]
