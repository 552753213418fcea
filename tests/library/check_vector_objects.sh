#!/bin/sh
# check_vector_objects.sh SUFFIX OBJECT...
# Fails when a function is defined both by one of the objects whose name ends
# in SUFFIX (the sources built with a vector extension the target's baseline
# lacks: NEON on armv7, AVX2 on x86-64) and by another object of the
# library. Such a function is an inline function or a template instance of
# external linkage, and the linker keeps one copy of it for every caller: if
# it keeps the vector object's, the plain code runs vector instructions on a
# CPU that has none (SIGILL). Helpers that vector sources share with the
# plain code need internal linkage (static, or an unnamed namespace).
set -eu
suffix=$1
shift
vector="" plain=""
for object in "$@"; do
  case "$object" in
    *"$suffix") vector="$vector $object" ;;
    *) plain="$plain $object" ;;
  esac
done
if [ -z "$vector" ] || [ -z "$plain" ]; then
  echo "FAIL: no objects ending in $suffix, or no others, among: $*"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Weak code symbols (W) are the mergeable copies; the plain side's may also be
# ordinary definitions (T) or ifuncs (i).
# shellcheck disable=SC2086
nm --defined-only $vector | awk '$2 == "W" { print $3 }' | sort -u >"$work/vector"
# shellcheck disable=SC2086
nm --defined-only $plain | awk '$2 == "T" || $2 == "W" || $2 == "i" { print $3 }' | sort -u >"$work/plain"
shared=$(comm -12 "$work/vector" "$work/plain")
if [ -n "$shared" ]; then
  echo "FAIL: functions defined by a *$suffix object and by a plain one (one copy serves both):"
  for symbol in $shared; do
    # shellcheck disable=SC2086
    where=$(for object in $vector; do nm --defined-only "$object" | awk -v s="$symbol" '$3 == s { found = 1 } END { exit !found }' &&
      basename "$object"; done | tr '\n' ' ' | sed 's/ $//')
    echo "  $(echo "$symbol" | c++filt)  [$where]"
  done
  exit 1
fi
echo "vector objects share no function with the plain ones ($(echo $vector | wc -w) *$suffix objects)"
