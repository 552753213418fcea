#!/bin/sh
# check_library.sh LIBRARY EXPECTED_EXPORTS ARCH EXPECT_NEON [SANITIZED]
# Fails unless the library exports exactly the names listed in
# EXPECTED_EXPORTS, needs no shared C++ runtime, defines no load hook and, on
# armv7, carries the ARMv7-A (and, once it has vector code, NEON) attributes.
set -eu
lib=$1 expected=$2 arch=$3 expect_neon=$4 sanitized=${5:-0}
status=0
fail() { echo "FAIL: $*"; status=1; }

actual=$(readelf -W --dyn-syms "$lib" | awk '$5 == "GLOBAL" || $5 == "WEAK" { if ($7 != "UND") print $8 }' | sed 's/@.*//' | sort -u)
wanted=$(grep -v '^#' "$expected" | sort -u)
if [ "$actual" != "$wanted" ]; then
  fail "exported symbols differ (< expected, > actual):"
  printf '%s\n' "$wanted" > /tmp/folvex-wanted.$$
  printf '%s\n' "$actual" | diff /tmp/folvex-wanted.$$ - || true
  rm -f /tmp/folvex-wanted.$$
fi
case "$actual" in *JNI_OnLoad*) fail "defines JNI_OnLoad" ;; esac

# Loading must run no code of ours: the only constructor allowed is the C
# runtime's own frame_dummy (one pointer in .init_array). A C++ runtime
# start-up object or a compiler CPU probe pulled in by the code adds more.
# Sanitizer runtimes register their own, so sanitized builds are exempt.
if [ "$sanitized" != 1 ]; then
  pointer=4
  readelf -h "$lib" | grep -q 'ELF64' && pointer=8
  init_size=$(readelf -W -S "$lib" | awk '$2 == ".init_array" { print $6 } $3 == ".init_array" { print $7 }' | head -n 1)
  init_count=$(( 0x${init_size:-0} / pointer ))
  [ "$init_count" -le 1 ] || fail "runs code at load: $init_count constructors in .init_array"
  # With symbols (every build but a stripped one), the one entry must be the
  # C runtime's frame_dummy.
  if [ "$init_count" -eq 1 ] && readelf -W -s "$lib" | grep -q ' frame_dummy$'; then
    entry=$(readelf -W -x .init_array "$lib" | awk '/^  0x/ { print $2 $3 }' | head -n 1)
    dummy=$(readelf -W -s "$lib" | awk '$8 == "frame_dummy" { print $2 }' | head -n 1)
    # The entry is stored little-endian; the symbol is printed big-endian.
    stored=$(echo "$entry" | cut -c1-$((pointer * 2)) | sed 's/\(..\)/\1 /g' | awk '{ for (i = NF; i > 0; --i) printf "%s", $i }')
    [ $((0x$stored & ~1)) -eq $((0x$dummy & ~1)) ] || [ "$stored" = "$(printf '%0*d' $((pointer * 2)) 0)" ] ||
      fail "the .init_array entry is not frame_dummy"
  fi
fi

needed=$(readelf -W -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for n in $needed; do
  case "$n" in
    libc.so*|libm.so*|libdl.so*|libpthread.so*|ld-linux*|liblog.so) ;;
    libasan.so*|libubsan.so*|libtsan.so*) [ "$sanitized" = 1 ] || fail "needs $n" ;;
    *) fail "needs $n" ;;
  esac
done

if [ "$arch" = armv7 ]; then
  attrs=$(readelf -A "$lib")
  echo "$attrs" | grep -q "Tag_CPU_arch: v7" || fail "not built for ARMv7"
  echo "$attrs" | grep -q "Tag_ABI_VFP_args: VFP registers" || fail "not hard-float"
  if [ "$expect_neon" = 1 ]; then
    echo "$attrs" | grep -q "Tag_Advanced_SIMD_arch: NEON" || fail "no NEON attribute"
  fi
fi
[ $status -eq 0 ] && echo "library checks passed: $lib"
exit $status
