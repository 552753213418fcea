#!/bin/bash
# needs: wasm host
# after: web
# The capture page in headless Chromium with a fake camera: the sample
# sequence's luma (taken by the host tool) becomes a Y4M video, each frame
# held for 8 video frames; build/web/ (the package from scripts/build-web.sh
# and the page from web/demo/) is served on a loopback port, and
# tests/browser/check_page.py checks the luma the page decided on against the
# samples byte for byte and its decisions against the tool's scan, then the
# no-camera, refused-permission and canvas runs. The browser and the server
# are stopped on every way out.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
fail() { echo "$1"; echo "0 passed, 1 failed"; exit 1; }

work=$(mktemp -d)
checker=""
cleanup() {
  if [ -n "$checker" ]; then kill "$checker" 2>/dev/null; wait "$checker" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

if [ ! -f build/host/build.ninja ]; then
  cmake --preset host >/dev/null || fail "cmake --preset host failed"
fi
cmake --build --preset host -j8 --target folvex >/dev/null || fail "building the host tool failed"
scripts/build-web.sh >"$work/build-web.log" 2>&1 || { tail -n 20 "$work/build-web.log"; fail "building the package failed"; }
[ -f build/web/folvex-image/index.js ] || fail "no package in build/web/folvex-image"
rm -rf build/web/demo && cp -r web/demo build/web/demo || fail "cannot copy the page"

tool=$root/build/host/tools/folvex/folvex
images=() lumas=()
for image in samples/sequence/*.jpg; do
  luma=$work/$(basename "$image" .jpg).y
  "$tool" downsample "$image" 1 "$luma" >/dev/null || fail "$image: cannot take its luma"
  images+=("$image") lumas+=("$luma")
done
size=$(/usr/bin/python3 -c 'import json,sys; f=json.load(sys.stdin)["frames"][0]; print("%dx%d" % (f["width"], f["height"]))' \
  < <("$tool" scan "${images[0]}" --json)) || fail "cannot read the samples' size"
/usr/bin/python3 tests/browser/make_y4m.py --size "$size" --hold 8 --fps 30 "$work/camera.y4m" "${lumas[@]}" \
  || fail "cannot write the Y4M file"

timeout -k 10 300 /usr/bin/python3 tests/browser/check_page.py --site build/web --tool "$tool" \
  --y4m "$work/camera.y4m" --size "$size" --work "$work" --images "${images[@]}" -- "${lumas[@]}" \
  >"$work/check.log" 2>&1 &
checker=$!
wait "$checker"
status=$?
checker=""
cat "$work/check.log"
if [ "$status" -ne 0 ]; then
  for log in "$work"/chromium-*.log; do [ -f "$log" ] && { echo "--- $(basename "$log")"; tail -n 15 "$log"; }; done
  grep -qE '^[0-9]+ passed, [0-9]+ failed' "$work/check.log" || echo "0 passed, 1 failed"
fi
exit "$status"
