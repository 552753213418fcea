#!/bin/bash
# run-tests.sh LIBRARY WORKDIR JAVA_COMMAND...
# Compiles the Java classes and their JUnit tests into WORKDIR and runs them
# on the JVM that JAVA_COMMAND starts (e.g. "java", or "qemu-arm -L ROOT
# ROOT/.../java"), against the native library file LIBRARY, with -Xcheck:jni.
# The generated version class comes from LIBRARY's build directory. The
# folvex tool ($FOLVEX_TOOL, default build/host/tools/folvex/folvex) turns the
# bundled sample sequence into NV21 frames and scans them, for the tests that
# compare the capture decision with the tool's, and reads the image table
# that $FOLVEX_IMAGE_TABLE (default build/host/tests/tools/folvex_image_table)
# writes, for the test of the scan example's reading rule. The JVM's standard error,
# where the library's log records and the JNI checker's warnings go, is a
# file that the tests read; the loader's tests start further JVMs with
# JAVA_COMMAND. Fails on a test failure, a crash, or any JNI
# warning anywhere in the output; the last line is
# "N passed, N failed, N skipped".
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: $0 LIBRARY WORKDIR JAVA_COMMAND..." >&2; exit 2; }
library=$(realpath "$1")
work=$(realpath -m "$2")
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
repo=$(dirname "$here")
standalone=/usr/share/java/junit-platform-console-standalone.jar
tool=${FOLVEX_TOOL:-$repo/build/host/tools/folvex/folvex}
image_table=${FOLVEX_IMAGE_TABLE:-$repo/build/host/tests/tools/folvex_image_table}

fail() { echo "$*"; echo "0 passed, 1 failed, 0 skipped"; exit 1; }
[ -f "$library" ] || fail "no library at $library"
[ -f "$standalone" ] || fail "no $standalone (Debian package junit5)"
generated=$(dirname "$library")/java/generated
[ -d "$generated" ] || fail "no generated Java sources in $generated (from configuring the library's build)"
[ -x "$tool" ] || fail "no folvex tool at $tool (cmake --build --preset host --target folvex)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$(dirname "$library")/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $(dirname "$library")/CMakeCache.txt"

# The sample frames as the tool reads them, and its scan of exactly those frames.
frames=$work/tool-frames
rm -rf "$frames"
mkdir -p "$frames"
for jpg in "$repo"/samples/sequence/*.jpg; do
  said=$("$tool" to-nv21 "$jpg" "$frames/$(basename "$jpg" .jpg).nv21") || fail "folvex to-nv21 $jpg failed"
  size=${said##*: }
  size=${size% nv21}
done
"$tool" scan --json --size "$size" "$frames"/*.nv21 >"$frames/scan.json" || fail "folvex scan of the NV21 frames failed"
"$tool" scan --json --size "$size" --rule signature "$frames"/*.nv21 >"$frames/scan-signature.json" ||
  fail "folvex scan --rule signature of the NV21 frames failed"
# The same frames enlarged 2 and 3 times (each pixel repeated; neutral
# chroma), which the motion rule reads in cells of 2 and 4 pixels.
for scale in 2 3; do
  mkdir -p "$frames/x$scale"
  /usr/bin/python3 - "$size" "$scale" "$frames" <<'PY' || fail "enlarging the sample frames by $scale failed"
import pathlib, sys
w, h = map(int, sys.argv[1].split("x"))
k = int(sys.argv[2])
folder = pathlib.Path(sys.argv[3])
for nv21 in sorted(folder.glob("*.nv21")):
    data = nv21.read_bytes()
    rows = []
    for y in range(h):
        row = bytes(b for b in data[y * w:(y + 1) * w] for _ in range(k))
        rows.extend([row] * k)
    luma = b"".join(rows)
    (folder / f"x{k}" / nv21.name).write_bytes(luma + bytes([128]) * (len(luma) // 2))
PY
  big="$(( ${size%x*} * scale ))x$(( ${size#*x} * scale ))"
  "$tool" scan --json --size "$big" "$frames/x$scale"/*.nv21 >"$frames/scan-x$scale.json" ||
    fail "folvex scan of the frames enlarged by $scale failed"
done

# The image table (a file of every kind the tool reads), each file's luma as
# the tool reads it (downsampled by 1: the grey its jobs measure) and the
# tool's scan of the table, for the test of the example's reading rule. The
# file names are listed in names.txt, in the order of the scan, since the
# 32-bit JVM cannot list the folder (below).
table=$work/image-table
rm -rf "$table"
mkdir -p "$table/files" "$table/luma"
[ -x "$image_table" ] || fail "no image table writer at $image_table (cmake --build --preset host --target folvex_image_table)"
"$image_table" "$table/files" || fail "folvex_image_table failed"
(cd "$table/files" && ls | LC_ALL=C sort) >"$table/names.txt"
mapfile -t names <"$table/names.txt"
for name in "${names[@]}"; do
  "$tool" downsample "$table/files/$name" 1 "$table/luma/$name.y" >/dev/null || fail "folvex downsample $name failed"
done
"$tool" scan "${names[@]/#/$table/files/}" >"$table/scan.txt" || fail "folvex scan of the image table failed"

rm -rf "$work/classes"
mkdir -p "$work/classes"
mapfile -t sources < <(find "$here/src/main/java" "$generated" "$here/src/test/java" -name '*.java' | sort)
javac -d "$work/classes" --release 17 -Xlint:all -Werror -cp "$standalone" "${sources[@]}" ||
  fail "javac failed"
cp -r "$here/src/main/resources/." "$work/classes/"
# A jar rather than a folder of classes: a 32-bit JVM under qemu-arm cannot
# list folders whose entries carry 64-bit inode numbers (EOVERFLOW).
jar cf "$work/tests.jar" -C "$work/classes" . || fail "jar failed"

out=$work/stdout.log
err=$work/stderr.log
"$@" -Xcheck:jni -XX:+DisplayVMOutputToStderr -Xmx512m -XX:ErrorFile="$work/hs_err_%p.log" \
  -Dfolvex.library.path="$library" -Dfolvex.test.stderr="$err" -Dfolvex.test.java="$(IFS=$'\x1f'; echo "$*")" \
  -Dfolvex.test.samples="$repo/samples/sequence" -Dfolvex.test.tool-frames="$frames" -Dfolvex.test.version="$version" \
  -Dfolvex.test.image-table="$table" \
  -jar "$standalone" --disable-banner --disable-ansi-colors --details=tree --fail-if-no-tests \
  --class-path "$work/tests.jar" --scan-class-path "$work/tests.jar" >"$out" 2>"$err"
rc=$?
cat "$out"
echo "--- standard error of the JVM"
cat "$err"
echo "---"

count() {  # count WORD: the number in the launcher's "[  N tests WORD ]" line
  sed -nE "s/^\[ *([0-9]+) tests $1 *\]$/\1/p" "$out" | tail -n 1
}
passed=$(count successful)
failed=$(count failed)
skipped=$(count skipped)
aborted=$(count aborted)
if [ -z "$passed" ]; then
  echo "no test summary: the JVM exited with $rc before the launcher finished"
  passed=0 failed=1
fi
# A class whose setup or condition failed fails as a container, not as tests.
containers_failed=$(sed -nE 's/^\[ *([0-9]+) containers failed *\]$/\1/p' "$out" | tail -n 1)
failed=$((failed + ${containers_failed:-0}))
skipped=$((skipped + aborted))

warnings=$(grep -ihE '^\s*(warning|fatal error)\b.*(native method|jni)' "$err" "$out")
if [ -n "$warnings" ]; then
  echo "JNI warnings:"
  echo "$warnings"
  failed=$((failed + 1))
fi
if [ $rc -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
echo "$passed passed, $failed failed, $skipped skipped"
[ $rc -eq 0 ] && [ "$failed" -eq 0 ]
