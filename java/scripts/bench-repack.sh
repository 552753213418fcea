#!/bin/bash
# bench-repack.sh [REPETITIONS]
# Times Nv21Repacker against the NV21-to-ARGB8888 conversion call on the
# host JVM with build/host's library (the preset's RelWithDebInfo build) and
# prints a table of medians and their ratio (bench/README.md, "Repacking
# camera planes on the JVM"). Never run it under qemu.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -f build/host/build.ninja ]; then cmake --preset host >/dev/null; fi
cmake --build --preset host -j8 --target folvex_image >/dev/null
work=build/java-bench
rm -rf "$work"
mkdir -p "$work"
mapfile -t sources < <(find java/src/main/java build/host/java/generated java/src/bench/java -name '*.java' | sort)
javac -d "$work" --release 17 -Xlint:all -Werror "${sources[@]}" \
  java/src/test/java/com/quarvel/lorvane/scanner/ombrisk/util/Frames.java
exec java -Dfolvex.library.path="$(pwd)/build/host/libfolvex_image.so" -cp "$work" \
  com.quarvel.lorvane.scanner.ombrisk.util.RepackBench "$@"
