#!/bin/bash
# fetch.sh DIR
# Fetches the ARM peers into DIR, with a private apt state (its own sources
# with deb-src lines, lists, cache and status file, APT::Architecture arm64),
# so the machine's dpkg database and architectures stay untouched:
#   DIR/src/libyuv-*/   Debian's libyuv source package (built with NEON by
#                       bench/arm/peers/CMakeLists.txt)
#   DIR/arm64-root/     Debian's arm64 OpenCV core and imgproc, their headers
#                       and every package they need, unpacked (a root for
#                       qemu-aarch64 -L)
# Reruns are instant once DIR/.complete exists.
set -euo pipefail
dir=$(realpath -m "$1")
if [ -f "$dir/.complete" ]; then exit 0; fi

apt=$dir/apt
root=$dir/arm64-root
rm -rf "$dir/src" "$root" "$dir/dev"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/log" "$apt/sources.list.d" \
  "$dir/src" "$root" "$dir/dev"
: >"$apt/status"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt/sources.list" <<SOURCES
deb [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
SOURCES
opts=(
  -o "APT::Architecture=arm64" -o "APT::Architectures::=arm64"
  -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
  -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" -o "Dir::State::status=$apt/status"
  -o "Dir::Cache=$apt/cache" -o "Dir::Cache::archives=$apt/cache/archives" -o "Dir::Log=$apt/log"
  -o "APT::Install-Recommends=false" -o "APT::Install-Suggests=false"
  -o "Debug::NoLocking=true"
)
log=$apt/log/fetch.log
quiet() { "$@" >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }; }
apt-get "${opts[@]}" -qq update
(cd "$dir/src" && quiet apt-get "${opts[@]}" -qq source libyuv)
ls -d "$dir"/src/libyuv-*/source >/dev/null

# With an empty status file apt resolves the whole closure, libc included.
apt-get "${opts[@]}" -qq -y --download-only install libopencv-imgproc406 >/dev/null
# The headers and link names only, without the development closure.
(cd "$dir/dev" && quiet apt-get "${opts[@]}" -qq download libopencv-core-dev libopencv-imgproc-dev)
for deb in "$apt/cache/archives"/*.deb "$dir/dev"/*.deb; do dpkg-deb -x "$deb" "$root"; done
# The links that update-alternatives would make for BLAS and LAPACK.
lib=$root/usr/lib/aarch64-linux-gnu
ln -sf blas/libblas.so.3 "$lib/libblas.so.3"
ln -sf lapack/liblapack.so.3 "$lib/liblapack.so.3"
[ -f "$lib/libopencv_imgproc.so.406" ] || { echo "no OpenCV in the unpacked packages" >&2; exit 1; }
rm -f "$apt/cache/archives"/*.deb "$dir/dev"/*.deb  # unpacked; the folder is the cache
touch "$dir/.complete"
