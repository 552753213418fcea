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
# warning and no log record. Also checks what the packaging ships (the
# jar's contents; each library stripped, passing the library checks, with
# its debug information in the archive beside the jar; the pom, sources and
# Javadoc jars), that one version reaches the manifest, the Java classes and
# the tool, that extraction leaves nothing behind, the loader's messages,
# and what one start leaves after JVMs were killed while loading.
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
base=${jar%.jar}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/host/CMakeCache.txt)
group=com.quarvel.lorvane artifact=folvex-image
look=$(mktemp -d "$repo/build/jar-look.XXXXXX")
trap 'rm -rf "$look" "${empty:-}"' EXIT
unzip -q "$jar" 'META-INF/*' -d "$look/jar"
unzip -q "$base-native-debug.zip" -d "$look/debug"

# What ships: each library stripped, with the build's exports, build ID and
# library checks; its debug information in the archive, named by its debug
# link (name and CRC, as a debugger checks them) and matched by build ID.
build_id() { readelf -n "$1" | sed -n 's/.*Build ID: //p'; }
dynamic() { readelf -W --dyn-syms "$1" | awk 'NR > 3 { print $8 }' | sort; }
for lib in linux-x86_64/libfolvex_image.so:build/host/libfolvex_image.so:host:0:objcopy \
    linux-aarch64/libfolvex_image.so:build/arm64/libfolvex_image.so:arm64:0:aarch64-linux-gnu-objcopy \
    linux-armhf/libfolvex_image-v7a.so:build/armv7/libfolvex_image-v7a.so:armv7:1:arm-linux-gnueabihf-objcopy; do
  IFS=: read -r entry built arch neon objcopy <<<"$lib"
  shipped=$look/jar/META-INF/native/$entry
  debug=$look/debug/$entry.debug
  problems=""
  sections=$(readelf -W -S "$shipped")
  grep -qE ' \.(debug_[a-z]+|symtab) ' <<<"$sections" && problems="$problems; not stripped"
  [ "$(dynamic "$shipped")" = "$(dynamic "$built")" ] || problems="$problems; dynamic symbols differ from the build's"
  [ -n "$(build_id "$built")" ] && [ "$(build_id "$shipped")" = "$(build_id "$built")" ] &&
    [ "$(build_id "$debug")" = "$(build_id "$built")" ] || problems="$problems; build IDs differ"
  readelf -W -S "$debug" | grep -q ' \.debug_info ' || problems="$problems; no .debug_info in $(basename "$debug")"
  "$objcopy" --dump-section .gnu_debuglink="$look/link" "$shipped" /dev/null 2>/dev/null ||
    problems="$problems; no debug link"
  /usr/bin/python3 -c '
import sys, zlib
link = open(sys.argv[1], "rb").read()
name = link.split(b"\0")[0].decode()
crc = int.from_bytes(link[-4:], "little")
sys.exit(0 if name == sys.argv[3] and crc == zlib.crc32(open(sys.argv[2], "rb").read()) else 1)
' "$look/link" "$debug" "$(basename "$debug")" || problems="$problems; the debug link does not name $(basename "$debug") with its CRC"
  [ "$(cat "$shipped.sha256")" = "$(sha256sum "$shipped" | cut -d' ' -f1)" ] || problems="$problems; digest differs"
  checks=$(sh tests/library/check_library.sh "$shipped" tests/library/folvex_image_exports.txt "$arch" "$neon" &&
    sh tests/library/check_hardening.sh "$shipped" 1 && sh tests/library/check_glibc.sh "$shipped") ||
    problems="$problems; $(grep FAIL <<<"$checks" | tr '\n' ' ')"
  if [ -z "$problems" ]; then
    pass "$entry: stripped ($(stat -c %s "$shipped") bytes), debug information beside it, library checks"
  else
    flunk "$entry${problems}"
  fi
done

# The Maven files: the pom beside the jar and in it, pom.properties, the
# sources and the Javadoc of the public classes.
maven=$look/jar/META-INF/maven/$group/$artifact
if /usr/bin/python3 -c '
import sys, xml.etree.ElementTree as tree
ns = {"m": "http://maven.apache.org/POM/4.0.0"}
pom = tree.parse(sys.argv[1]).getroot()
got = [pom.findtext("m:" + k, namespaces=ns) for k in ("groupId", "artifactId", "version", "packaging")]
sys.exit(0 if got == sys.argv[2:] else 1)
' "$base.pom" "$group" "$artifact" "$version" jar && cmp -s "$base.pom" "$maven/pom.xml" &&
    [ "$(cat "$maven/pom.properties")" = "$(printf 'groupId=%s\nartifactId=%s\nversion=%s' "$group" "$artifact" "$version")" ]; then
  pass "the pom names $group:$artifact:$version, beside the jar and in META-INF/maven with pom.properties"
else
  flunk "the pom $base.pom or META-INF/maven/$group/$artifact/ in the jar"
fi
wanted=$( (cd java/src/main/java && find . -name '*.java'; echo ./com/quarvel/lorvane/scanner/ombrisk/util/Folvex.java) |
  sed 's|^\./||' | sort)
have=$(unzip -Z1 "$base-sources.jar" | grep '\.java$' | sort)
if [ "$have" = "$wanted" ]; then pass "the sources jar holds the $(wc -l <<<"$wanted") Java sources"; else flunk "the sources jar's Java files differ from java/src/main/java and Folvex.java"; fi
javadoc=$(unzip -Z1 "$base-javadoc.jar")
missing=""
for page in index.html com/quarvel/lorvane/scanner/ombrisk/util/ImageUtils.html \
    com/quarvel/lorvane/scanner/ombrisk/util/NativeLoader.html com/quarvel/lorvane/scanner/ombrisk/util/Nv21Repacker.html \
    com/quarvel/lorvane/scanner/ombrisk/util/CaptureDecider.html; do
  grep -qxF "$page" <<<"$javadoc" || missing="$missing $page"
done
if [ -z "$missing" ]; then pass "the Javadoc jar documents the public classes"; else flunk "missing from the Javadoc jar:$missing"; fi

empty=$(mktemp -d "$repo/build/jar-alone.XXXXXX")
cp "$jar" "$empty/"
alone=$empty/$(basename "$jar")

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
# A private temporary folder shows what extraction leaves behind; the
# loader's own property takes precedence over java.io.tmpdir.
mkdir "$empty/tmp" "$empty/own"
touch "$empty/file"
if java -Djava.io.tmpdir="$empty/tmp" -jar "$alone" "${frames[0]}" >/dev/null 2>&1 && rmdir "$empty/tmp" 2>/dev/null &&
    java -Djava.io.tmpdir="$empty/file" -Dfolvex.library.tmpdir="$empty/own" -jar "$alone" "${frames[0]}" >/dev/null 2>&1 &&
    rmdir "$empty/own" 2>/dev/null; then
  pass "the extracted library leaves nothing in java.io.tmpdir or -Dfolvex.library.tmpdir"
else
  flunk "extraction into $empty/tmp or $empty/own failed or left $(ls -R "$empty/tmp" "$empty/own" 2>&1)"
fi
# Failures name what failed, why, and the properties that mend them.
remedy="set -Dfolvex.library.tmpdir to a folder this user can write and run programs from, or -Dfolvex.library.path"
failures=(
  "-Djava.io.tmpdir=$empty/file|cannot extract the bundled library for linux-x86_64 into $empty/file (from java.io.tmpdir): not a folder; $remedy"
  "-Dfolvex.library.tmpdir=$empty/missing|into $empty/missing (from -Dfolvex.library.tmpdir): the folder does not exist; $remedy"
  "-Dfolvex.library.path=$empty/missing.so|cannot load -Dfolvex.library.path=$empty/missing.so: no such file; set -Dfolvex.library.path to the absolute path of a libfolvex_image.so built for this platform"
)
for failure in "${failures[@]}"; do
  property=${failure%%|*} said=${failure#*|}
  if ! java "$property" -jar "$alone" "${frames[0]}" >/dev/null 2>"$empty/failure.err" &&
      grep -qF -- "$said" "$empty/failure.err"; then
    pass "with $property the error says: ${said:0:60}..."
  else
    flunk "with $property the error does not say \"$said\":"; cat "$empty/failure.err"
  fi
done

# JVMs killed at random points of loading leave extraction folders behind;
# one normal start afterwards must leave only a living JVM's.
mkdir "$empty/killed"
while read -r line; do
  case "$line" in
    ok*) pass "${line#ok    }" ;;
    *) flunk "${line#FAIL  }" ;;
  esac
done < <(java/scripts/kill-loading.py "$empty/killed" java -XX:-UsePerfData -Dfolvex.library.tmpdir="$empty/killed" \
  -jar "$alone" "${frames[0]}" 2>&1 || echo "FAIL  java/scripts/kill-loading.py failed")

if java/scripts/fetch-armhf-jre.sh build/armhf-jre >/dev/null; then
  root=$repo/build/armhf-jre/root
  for cpu in cortex-a15 cortex-r5f; do
    run_example "armhf ($cpu)" qemu-arm -cpu "$cpu" -L "$root" "$root/usr/lib/jvm/java-17-openjdk-armhf/bin/java"
  done
else
  flunk "could not unpack the armhf JRE"
fi
finish
