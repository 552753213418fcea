#!/bin/bash
# needs: wasm host
# The web package under node: scripts/build-web.sh builds it into
# build/web/folvex-image; the host library (build/host/libfolvex.so, through
# web/test/make_reference.py) and the host tool (the sample frames' grey
# planes, and their scan --json under both rules) write what the package
# must give into build/web/reference; then node's own test runner runs
# web/test/*.test.mjs against the built package.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
fail() { echo "$1"; echo "0 passed, 1 failed"; exit 1; }

package=$(scripts/build-web.sh) || fail "building the web package failed"
if [ ! -f build/host/build.ninja ]; then
  cmake --preset host >/dev/null || fail "cmake --preset host failed"
fi
cmake --build --preset host -j4 --target folvex folvex_shared >/dev/null || fail "building the host library failed"
tool=$root/build/host/tools/folvex/folvex

reference=$root/build/web/reference
rm -rf "$reference"
mkdir -p "$reference/samples"
specs=()
for jpg in samples/sequence/*.jpg; do
  name=$(basename "$jpg" .jpg)
  # Factor 1 writes the grey plane the tool reads, as raw bytes.
  "$tool" downsample "$jpg" 1 "$reference/samples/$name.y" --json >"$reference/samples/$name.json" ||
    fail "the tool could not read $jpg"
  specs+=("$reference/samples/$name.y")
done
"$tool" scan samples/sequence --json >"$reference/scan-motion.json" || fail "scan failed"
"$tool" scan samples/sequence --rule signature --json >"$reference/scan-signature.json" || fail "scan --rule signature failed"
/usr/bin/python3 web/test/make_reference.py build/host/libfolvex.so "$reference" "${specs[@]}" >/dev/null ||
  fail "make_reference.py failed"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
FOLVEX_WEB_PACKAGE=$package FOLVEX_WEB_REFERENCE=$reference \
  node --test --test-reporter=tap web/test/*.test.mjs >"$log" 2>&1
rc=$?
grep -E '^not ok|^# (tests|pass|fail)' "$log"
passed=$(sed -n 's/^# pass //p' "$log" | tail -n 1)
failed=$(sed -n 's/^# fail //p' "$log" | tail -n 1)
if [ "$rc" -ne 0 ]; then
  tail -n 60 "$log"
  [ "${failed:-0}" = 0 ] && failed=1
fi
echo "${passed:-0} passed, ${failed:-0} failed"
[ "$rc" -eq 0 ]
