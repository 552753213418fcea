#!/bin/sh
# Installs the Debian 12 packages that the build, the tests and the tools
# need; does nothing when all are present. Run as root.
set -eu
packages="cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user binutils
  libasan8-armhf-cross libubsan1-armhf-cross libasan8-arm64-cross libubsan1-arm64-cross
  openjdk-17-jdk-headless junit5 libsimde-dev
  python3-dev python3-venv python3-pip python3-setuptools python3-wheel pybind11-dev python3-pybind11
  python3-pandas python3-tqdm python3-pytest python3-dask python3-distributed
  libpng-dev libjpeg62-turbo-dev valgrind python3 python3-numpy python3-pil fonts-dejavu-core ca-certificates unzip pkgconf
  emscripten binaryen node-acorn nodejs chromium node-typescript"
# Debian's nodejs comes without npm (its own package); a nodejs that bundles
# npm conflicts with that package, so it is asked for only when missing.
command -v npm >/dev/null 2>&1 || packages="$packages npm"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
