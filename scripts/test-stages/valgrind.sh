#!/bin/bash
# needs: host
# Runs every host test binary under valgrind memcheck: any memory error or
# leak (definite, indirect or possible) fails the stage.
set -u
cd "$(dirname "$0")/../.."
# The host preset's build: optimised, without sanitizers, which valgrind
# cannot run. The test command has built it already, and other stages
# build in it at the same time: configuring it again would rewrite its
# build files under them, so only a missing build is configured.
build=build/host
{ [ -f "$build/build.ninja" ] || cmake --preset host >/dev/null; } && cmake --build --preset host -j "$(nproc)" >/dev/null || {
  echo "build failed"; echo "0 passed, 1 failed"; exit 1; }

mapfile -t binaries < <(cd "$build" && ctest --show-only=json-v1 | /usr/bin/python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
cmds = {t["command"][0] for t in tests if "command" in t}
# heap_test replaces malloc itself, which valgrind takes over.
print("\n".join(sorted(c for c in cmds
                       if not c.endswith(("/sh", "/bash", "/heap_test")))))')

pass=0 fail=0
logs=build/valgrind
mkdir -p "$logs"
for bin in "${binaries[@]}"; do
  name=$(basename "$bin")
  if valgrind -q --error-exitcode=99 --leak-check=full \
       --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
       "$bin" --gtest_brief=1 >"$logs/$name.log" 2>&1; then
    echo "ok    $name"; pass=$((pass + 1))
  else
    echo "FAIL  $name (log: $logs/$name.log)"; tail -n 30 "$logs/$name.log"; fail=$((fail + 1))
  fi
done
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
