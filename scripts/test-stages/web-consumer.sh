#!/bin/bash
# needs: wasm host
# after: web web-browser
# The web package as an application gets it: `npm pack` of the folder
# scripts/build-web.sh makes (its tarball must hold the package's files and
# nothing else), `npm install --offline` of that tarball into a fresh
# project in a temporary folder, and there tests/web-consumer/consumer.mjs
# (imports folvex-image by name, no node flags; its jobs and CaptureDecider
# on the sample frames against the host tool's answers for the same NV21
# bytes) and Debian's tsc --strict on tests/web-consumer/usage.ts (every
# declared export in use, under both module resolutions bundlers and node
# use) and on wrong.ts, which it must refuse. Nothing is fetched; the
# temporary folder (npm's cache included) goes on every way out.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source scripts/test-stages/checks.bash
give_up() { echo "FAIL $1"; echo "$passed passed, $((failed + 1)) failed"; exit 1; }

package=$(scripts/build-web.sh) || give_up "building the web package"
if [ ! -f build/host/build.ninja ]; then
  cmake --preset host >/dev/null || give_up "cmake --preset host"
fi
cmake --build --preset host -j4 --target folvex >/dev/null || give_up "building the host tool"
tool=$root/build/host/tools/folvex/folvex
version=$(sed -n 's/^project(folvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# The sample frames as NV21 (the luma is the plane the tool judges) and the
# tool's answers on exactly those bytes: analyze and scan under both rules;
# each frame through RGB (a PNG) and back, and scan of those; three through
# RGB565 and back.
reference=$work/reference
make_reference() {
  mkdir -p "$reference"/{frames,rgb,round-trip,rgb565,round-trip-565} || return 1
  local jpg name size=
  for jpg in samples/sequence/*.jpg; do
    name=$(basename "$jpg" .jpg)
    "$tool" to-nv21 "$jpg" "$reference/frames/$name.nv21" --json >"$work/frame.json" || return 1
    [ -n "$size" ] || size=$(tr -d ' \n' <"$work/frame.json" | sed -n 's/.*"width":\([0-9]*\),"height":\([0-9]*\).*/\1x\2/p')
    "$tool" convert "$reference/frames/$name.nv21" --size "$size" "$reference/rgb/$name.png" &&
      "$tool" to-nv21 "$reference/rgb/$name.png" "$reference/round-trip/$name.nv21" || return 1
  done
  for name in 03-sharp 07-shake 13-steady; do
    "$tool" convert "$reference/frames/$name.nv21" --size "$size" --rgb565 "$reference/rgb565/$name.png" &&
      "$tool" to-nv21 "$reference/rgb565/$name.png" "$reference/round-trip-565/$name.nv21" --via-rgb565 || return 1
  done
  "$tool" analyze "$reference"/frames/*.nv21 --size "$size" --json >"$reference/analyze.json" &&
    "$tool" scan "$reference/frames" --size "$size" --json >"$reference/scan-motion.json" &&
    "$tool" scan "$reference/frames" --size "$size" --rule signature --json >"$reference/scan-signature.json" &&
    "$tool" scan "$reference/round-trip" --size "$size" --json >"$reference/scan-round-trip.json" || return 1
  echo "$(ls "$reference/frames" | wc -l) frames of $size"
}
run "the host tool's answers for the sample frames" make_reference

# npm only on local files: its cache and settings in the temporary folder.
# engine-strict: the install fails on a node the package's engines field
# leaves out, so the field covers every node this stage passes on.
export npm_config_cache=$work/npm-cache npm_config_userconfig=$work/npmrc npm_config_update_notifier=false
export npm_config_engine_strict=true
: >"$work/npmrc"
tarball=$work/folvex-image-$version.tgz
run "npm pack of $package" npm pack --offline --pack-destination "$work" "$package"
tarball_holds_the_package() {
  local files
  files=$(tar -tzf "$tarball" | sort | tr '\n' ' ') || return 1
  echo "$files"
  [ "$files" = "package/LICENSE package/folvex_module.mjs package/folvex_module.wasm package/index.d.ts package/index.js package/package.json " ]
}
run "the tarball holds the package's files and nothing else" tarball_holds_the_package

app=$work/app
mkdir -p "$app"
printf '{"name": "folvex-consumer", "version": "1.0.0", "private": true, "type": "module"}\n' >"$app/package.json"
cp tests/web-consumer/consumer.mjs tests/web-consumer/usage.ts tests/web-consumer/wrong.ts "$app"/
run "npm install --offline of the tarball into a new project" \
  sh -c 'cd "$1" && npm install --offline --no-audit --no-fund "$2" && test -f node_modules/folvex-image/index.js' \
  - "$app" "$tarball"

# Plain node, nothing on NODE_PATH or in NODE_OPTIONS: the installed copy
# is all it finds. consumer.mjs writes a line per check.
(cd "$app" && env -u NODE_PATH -u NODE_OPTIONS timeout 120 node consumer.mjs "$reference" "$version") >"$work/node" 2>&1
rc=$?
while IFS= read -r line; do
  case $line in
    "ok   "*) passed=$((passed + 1)); echo "$line" ;;
    "FAIL "*) failed=$((failed + 1)); echo "$line" ;;
  esac
done <"$work/node"
if [ "$rc" -ne 0 ] && ! grep -q '^FAIL ' "$work/node"; then
  failed=$((failed + 1))
  echo "FAIL node consumer.mjs (exit $rc):"
  tail -n 20 "$work/node"
fi

typecheck() (  # typecheck FILE MODULE RESOLUTION
  cd "$app" && tsc --strict --noEmit --target es2022 --lib es2022,dom --module "$2" --moduleResolution "$3" "$1"
)
run "tsc --strict on usage.ts, node16 resolution (package.json exports)" typecheck usage.ts node16 node16
run "tsc --strict on usage.ts, node resolution (package.json types)" typecheck usage.ts es2022 node
wrong_call_refused() {
  local out
  out=$(typecheck wrong.ts node16 node16) && { echo "tsc accepted wrong.ts"; return 1; }
  echo "$out"
  grep -q "^wrong.ts(7,20): error TS2345: Argument of type 'string' is not assignable to parameter of type 'number'" <<<"$out"
}
run "tsc refuses a string for a width" wrong_call_refused

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
