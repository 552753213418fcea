#!/bin/sh
# check_glibc.sh LIBRARY [NEWEST]
# Fails when LIBRARY needs a glibc symbol version newer than NEWEST (default
# 2.17, the oldest glibc that Linux servers and the common wheel and jar
# baselines still run), or any private glibc version: such a library does
# not load on an older distribution. Reads the version needs of the dynamic
# section, so it sees every symbol a loader would bind, and names the
# symbols behind each version that is too new.
set -eu
lib=$1 newest=${2:-2.17}
status=0
fail() { echo "FAIL: $*"; status=1; }

needs=$(readelf -W -V "$lib") || { echo "FAIL: readelf cannot read $lib"; exit 1; }
versions=$(echo "$needs" | sed -n '/^Version needs section/,/^$/p' |
  sed -n 's/.*Name: \(GLIBC_[A-Z0-9_.]*\) .*/\1/p' | sort -u)
symbols=$(readelf -W --dyn-syms "$lib")
users() {  # users VERSION: the undefined symbols bound to that version
  echo "$symbols" | awk -v v="$1" '$7 == "UND" { n = split($8, part, "@"); if (part[n] == v) printf " %s", part[1] }'
}
for v in $versions; do
  number=${v#GLIBC_}
  case "$number" in
    [0-9]*) ;;
    *) fail "needs $v:$(users "$v")"; continue ;;
  esac
  if [ "$(printf '%s\n%s\n' "$number" "$newest" | sort -V | tail -n 1)" != "$newest" ]; then
    fail "needs $v, newer than $newest:$(users "$v")"
  fi
done
# shellcheck disable=SC2086
[ $status -eq 0 ] && echo "glibc versions at most $newest in $lib:" ${versions:-none}
exit $status
