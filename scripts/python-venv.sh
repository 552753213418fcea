#!/bin/sh
# python-venv.sh DIR: a new venv in DIR (seeing Debian's Python packages)
# with the folvex package installed by the README's command, offline; its
# extension is built against the static C library (python/setup.py).
set -eu
cd "$(dirname "$0")/.."
rm -rf "$1"
/usr/bin/python3 -m venv --system-site-packages "$1"
"$1/bin/pip" install --no-build-isolation --no-index ./python
