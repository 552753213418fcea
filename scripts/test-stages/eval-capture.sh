#!/bin/bash
# needs: host
# The capture evaluation set's own checks: the scorer's counting on small
# truth tables, and the generator and scorer end to end on its two short
# smoke sequences (generated into a temporary folder, scored against a
# table of known figures and through the host's folvex tool). The full set
# takes minutes to generate and is not run here (eval/capture/README.md).
set -u
cd "$(dirname "$0")/../.."
# Built by the test command already; only a missing build is configured.
{ [ -f build/host/build.ninja ] || cmake --preset host >/dev/null; } &&
  cmake --build --preset host --target folvex >/dev/null || { echo "build failed"; echo "0 passed, 1 failed"; exit 1; }
/usr/bin/python3 eval/capture/test_capture_eval.py
