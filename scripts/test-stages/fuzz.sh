#!/bin/bash
# needs: host-fuzz
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs them all at
# once, each for a fixed time, starting from its seed corpus in
# fuzz/corpus/<target>/ (which also replays every crash and slow input kept
# there as a regression). One input taking over 5 s fails the target (the
# harnesses cap their sizes so that none takes a second). FUZZ_SECONDS sets the
# time per target (default 30); a longer run:
#   FUZZ_SECONDS=600 scripts/test-stages/fuzz.sh
set -u
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-30}
build=$root/build/host-fuzz
cmake --preset host-fuzz >/dev/null && cmake --build --preset host-fuzz -j "$(nproc)" >/dev/null || {
  echo "build failed"; echo "0 passed, 1 failed"; exit 1; }

work=$build/fuzz-run
rm -rf "$work"
mkdir -p "$work"
targets=$(find "$build/fuzz" -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort)

run_one() {  # run_one BINARY
  local bin=$1 name
  name=$(basename "$bin")
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  local seeds=$root/fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$bin" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" $seeds >"$work/$name.log" 2>&1; then
    echo "ok    $name ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs)"
  else
    echo "FAIL  $name (log: $work/$name.log; crash input in $work/$name/artifacts/)"
    grep -m 20 -E 'ERROR|SUMMARY|runtime error|fuzz check failed|#[0-9]+ 0x' "$work/$name.log" | head -n 20
  fi
}
export -f run_one
export work root seconds

results=$(printf '%s\n' $targets | xargs -r -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {})
echo "$results"
pass=$(echo "$results" | grep -c '^ok' || true)
fail=$(echo "$results" | grep -c '^FAIL' || true)
[ -n "$targets" ] || fail=1
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
