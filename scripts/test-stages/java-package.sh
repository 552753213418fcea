#!/bin/bash
# needs: host armv7 arm64
# after: java-armv7
# (after java-armv7: both unpack the ARM JVM into build/armhf-jre on first use)
# The packaged jar on its own. scripts/package.sh builds it from the host,
# armv7 and arm64 builds; a copy in an empty directory then runs its scan
# example over the bundled sample frames with -Xcheck:jni and no system
# property, so the library comes out of the jar: on the host JVM and on the
# 32-bit ARM JVM under qemu-arm (Cortex-A15 and Cortex-R5F). Each run must
# print the folvex tool's scan table less its share column, with no JNI
# warning and no log record. Also checks the jar's contents, that one
# version reaches the manifest, the Java classes and the tool, and that the
# extracted library leaves nothing in the temporary folder.
set -uo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
passed=0 failed=0
pass() { echo "ok    $*"; passed=$((passed + 1)); }
flunk() { echo "FAIL  $*"; failed=$((failed + 1)); }
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }

jar=$(scripts/package.sh | tail -n 1)
if [ ! -f "$jar" ]; then flunk "scripts/package.sh built no jar"; finish; fi
pass "scripts/package.sh built $jar"
cmake --build --preset host -j8 --target folvex >/dev/null || { flunk "building the folvex tool failed"; finish; }
tool=build/host/tools/folvex/folvex

entries=$(jar tf "$jar")
missing=""
for entry in META-INF/LICENSE META-INF/proguard/folvex-imageutils.pro \
    META-INF/native/linux-x86_64/libfolvex_image.so META-INF/native/linux-x86_64/libfolvex_image.so.sha256 \
    META-INF/native/linux-aarch64/libfolvex_image.so META-INF/native/linux-aarch64/libfolvex_image.so.sha256 \
    META-INF/native/linux-armhf/libfolvex_image-v7a.so META-INF/native/linux-armhf/libfolvex_image-v7a.so.sha256 \
    com/quarvel/lorvane/scanner/ombrisk/util/ImageUtils.class com/quarvel/lorvane/scanner/ombrisk/util/Folvex.class \
    com/quarvel/lorvane/scanner/ombrisk/util/Nv21Repacker.class com/quarvel/lorvane/scanner/ombrisk/util/CaptureDecider.class; do
  grep -qxF "$entry" <<<"$entries" || missing="$missing $entry"
done
if [ -z "$missing" ]; then pass "the jar holds the classes, keep rules, license and three libraries"; else flunk "missing from the jar:$missing"; fi
same=1
for lib in linux-x86_64/libfolvex_image.so:build/host/libfolvex_image.so \
    linux-aarch64/libfolvex_image.so:build/arm64/libfolvex_image.so \
    linux-armhf/libfolvex_image-v7a.so:build/armv7/libfolvex_image-v7a.so; do
  unzip -p "$jar" "META-INF/native/${lib%%:*}" | cmp -s - "${lib#*:}" || same=0
done
if [ $same -eq 1 ]; then pass "the bundled libraries are those of the builds"; else flunk "a bundled library differs from its build"; fi

empty=$(mktemp -d "$repo/build/jar-alone.XXXXXX")
trap 'rm -rf "$empty"' EXIT
cp "$jar" "$empty/"
alone=$empty/$(basename "$jar")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/host/CMakeCache.txt)
manifest=$(unzip -p "$alone" META-INF/MANIFEST.MF | tr -d '\r' | sed -n 's/^Implementation-Version: //p')
classes=$(java -jar "$alone" --version)
said=$("$tool" --version)
if [ "$manifest" = "$version" ] && [ "$classes" = "folvex-image $version" ] && [ "$said" = "folvex $version" ] &&
    [ "$(basename "$jar")" = "folvex-image-$version.jar" ]; then
  pass "version $version in the jar's name and manifest, Folvex.VERSION and folvex --version"
else
  flunk "versions: CMake $version, manifest $manifest, jar \"$classes\", tool \"$said\", file $(basename "$jar")"
fi

# The tool's table without its share column (11 characters before "  sharpness").
frames=(samples/sequence/*.jpg)
expected=$("$tool" scan "${frames[@]}" | awk '
  NR == 1 { cut = index($0, "  sharpness") - 11 }
  /^$/ { done = 1 }
  { if (!done) print substr($0, 1, cut - 1) substr($0, cut + 11); else print }')

run_example() {  # run_example NAME JAVA_COMMAND...: the example from the lone jar, checked
  local name=$1; shift
  local out=$empty/$name.out err=$empty/$name.err
  "$@" -Xcheck:jni -jar "$alone" "${frames[@]}" >"$out" 2>"$err"
  local rc=$?
  local warnings
  warnings=$(grep -ihE '^\s*(warning|fatal error)\b.*(native method|jni)|^[VDIWEF]/Folvex: ' "$out" "$err")
  if [ $rc -eq 0 ] && [ -z "$warnings" ] && [ "$(cat "$out")" = "$expected" ]; then
    pass "the example on the $name JVM prints the tool's decisions for all ${#frames[@]} frames"
  else
    flunk "the example on the $name JVM (exit $rc)"
    echo "--- expected"; echo "$expected"; echo "--- printed"; cat "$out"; echo "--- standard error"; cat "$err"
  fi
}

run_example host java
# A private temporary folder shows what extraction leaves behind; one that
# is a file shows that extraction goes there and how its failure reads.
mkdir "$empty/tmp"
if java -Djava.io.tmpdir="$empty/tmp" -jar "$alone" "${frames[0]}" >/dev/null 2>&1 && rmdir "$empty/tmp" 2>/dev/null; then
  pass "the extracted library leaves nothing in the temporary folder"
else
  flunk "extraction into $empty/tmp failed or left $(ls -R "$empty/tmp")"
fi
touch "$empty/file"
if ! java -Djava.io.tmpdir="$empty/file" -jar "$alone" "${frames[0]}" >/dev/null 2>"$empty/file.err" &&
    grep -q "cannot extract the bundled /META-INF/native/linux-x86_64/libfolvex_image.so to $empty/file" "$empty/file.err"; then
  pass "a temporary folder that cannot be used is named in the error"
else
  flunk "with java.io.tmpdir a file:"; cat "$empty/file.err"
fi

if java/scripts/fetch-armhf-jre.sh build/armhf-jre >/dev/null; then
  root=$repo/build/armhf-jre/root
  for cpu in cortex-a15 cortex-r5f; do
    run_example "armhf ($cpu)" qemu-arm -cpu "$cpu" -L "$root" "$root/usr/lib/jvm/java-17-openjdk-armhf/bin/java"
  done
else
  flunk "could not unpack the armhf JRE"
fi
finish
