#!/bin/sh
# check_header_exports.sh HEADER EXPORTS
# Fails unless the functions HEADER declares (its FOLVEX_API lines) are
# exactly the names listed in EXPORTS, so the export check follows the
# header rather than whatever the library happens to define.
set -eu
declared=$(sed -n 's/^FOLVEX_API [^(]*[ *]\(folvex_[a-z0-9_]*\)(.*/\1/p' "$1" | sort -u)
listed=$(grep -v '^#' "$2" | sort -u)
if [ "$declared" != "$listed" ]; then
  echo "FAIL: the header's functions and the export list differ (< header, > list):"
  printf '%s\n' "$declared" > /tmp/folvex-declared.$$
  printf '%s\n' "$listed" | diff /tmp/folvex-declared.$$ - || true
  rm -f /tmp/folvex-declared.$$
  exit 1
fi
echo "the header declares exactly the exported functions ($(echo "$declared" | wc -l))"
