#!/bin/bash
# needs: host
# The Python package: installed with the README's command into a new venv
# (build/python-venv), its extension checked for glibc versions like the
# other shipped libraries, then its pytest suite run from outside the source
# tree against the installed package and the host tool. With
# FOLVEX_SANITIZE=1 (python-asan.sh) the same with library and extension
# built with AddressSanitizer and UBSan (build/python-asan).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
fail() { echo "$1"; echo "0 passed, 1 failed"; exit 1; }

if [ ! -f build/host/build.ninja ]; then
  cmake --preset host >/dev/null || fail "cmake --preset host failed"
fi
cmake --build --preset host -j8 --target folvex >/dev/null || fail "building the host tool failed"

sanitize=${FOLVEX_SANITIZE:-0}
venv=$root/build/python-venv
[ "$sanitize" = 1 ] && venv=$root/build/python-asan
CMAKE_BUILD_PARALLEL_LEVEL=8 scripts/python-venv.sh "$venv" || fail "installing the package failed"
extension=$(ls "$venv"/lib/python3*/site-packages/folvex/_native*.so) || fail "no extension installed"
preload=""
if [ "$sanitize" = 1 ]; then
  # The interpreter is not sanitized: the runtime goes first, and the C++
  # runtime with it, so that ASan finds the exception functions it wraps.
  preload="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libstdc++.so)"
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
else
  sh tests/library/check_glibc.sh "$extension" || fail "the extension needs a glibc past 2.17"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || fail "no temporary folder"
export TMPDIR=$work  # pytest's and the Dask workers' scratch folders go with it
LD_PRELOAD=$preload FOLVEX_REPO=$root FOLVEX_TOOL=$root/build/host/tools/folvex/folvex \
  "$venv/bin/python" -m pytest -p no:cacheprovider -q -rfE "$root/python/tests" >pytest.log 2>&1
rc=$?
cat pytest.log
summary=$(tail -n 1 pytest.log)
count() { echo "$summary" | grep -oE "[0-9]+ $1" | grep -oE '^[0-9]+' || echo 0; }
passed=$(count passed)
failed=$(($(count failed) + $(count error)))
case $rc in
  0) ;;
  1) [ "$failed" -gt 0 ] || failed=1 ;;
  5) echo "pytest collected no tests"; failed=$((failed + 1)) ;;
  *) echo "pytest stopped (exit $rc)"; failed=$((failed + 1)) ;;
esac
echo "$passed passed, $failed failed"
[ "$rc" -eq 0 ]
