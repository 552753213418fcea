#!/bin/sh
# check_hardening.sh ELF_FILE EXPECT_FORTIFY
# Fails unless the shared object carries the hardening an app's process
# expects of a native library: stack protector and fortified libc calls,
# full RELRO with immediate binding, a non-executable stack, no text
# relocations, and load segments aligned for 16 KB pages.
set -eu
elf=$1 expect_fortify=$2
status=0
fail() { echo "FAIL: $elf: $*"; status=1; }

headers=$(readelf -W -l "$elf")
dynamic=$(readelf -W -d "$elf")
imports=$(readelf -W --dyn-syms "$elf" | awk '$7 == "UND" { print $8 }' | sed 's/@.*//')

echo "$imports" | grep -qx '__stack_chk_fail' || fail "no stack protector (__stack_chk_fail not imported)"
if [ "$expect_fortify" = 1 ]; then
  echo "$imports" | grep -v '^__stack_chk' | grep -q '^__.*_chk$' || fail "no fortified libc calls (__*_chk)"
fi
echo "$headers" | grep -q 'GNU_RELRO' || fail "no RELRO segment"
echo "$dynamic" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "not linked with immediate binding (BIND_NOW)"
stack=$(echo "$headers" | awk '$1 == "GNU_STACK" { print $(NF - 1) }')
[ -n "$stack" ] || fail "no GNU_STACK header (stack would be executable)"
case "$stack" in *E*) fail "executable stack ($stack)" ;; esac
echo "$dynamic" | grep -q 'TEXTREL' && fail "has text relocations"
echo "$dynamic" | grep -Eq '\(FLAGS\).*TEXTREL' && fail "has text relocations"
loads=$(echo "$headers" | awk '$1 == "LOAD" { print $NF }')
[ -n "$loads" ] || fail "no load segments"
for align in $loads; do
  [ $((align)) -ge 16384 ] || fail "load segment aligned to $align, under 16 KB"
done
[ $status -eq 0 ] && echo "hardening checks passed: $elf"
exit $status
