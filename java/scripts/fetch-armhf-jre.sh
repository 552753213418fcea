#!/bin/bash
# fetch-armhf-jre.sh DIR
# Unpacks Debian's armhf openjdk-17-jre-headless and everything it depends on
# into DIR/root, for running under qemu-arm -L DIR/root. A private apt
# configuration (own lists, cache, status file, APT::Architecture armhf)
# leaves the machine's dpkg database and architectures untouched. Reruns are
# instant once DIR/root/.complete exists.
set -euo pipefail
dir=$(realpath -m "$1")
root=$dir/root
java=$root/usr/lib/jvm/java-17-openjdk-armhf/bin/java
if [ -f "$root/.complete" ] && [ -x "$java" ]; then
  echo "armhf JRE ready: $java"
  exit 0
fi

apt=$dir/apt
rm -rf "$root"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/log" "$root"
: >"$apt/status"
opts=(
  -o "APT::Architecture=armhf" -o "APT::Architectures::=armhf"
  -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" -o "Dir::State::status=$apt/status"
  -o "Dir::Cache=$apt/cache" -o "Dir::Cache::archives=$apt/cache/archives" -o "Dir::Log=$apt/log"
  -o "APT::Install-Recommends=false" -o "APT::Install-Suggests=false"
  -o "Debug::NoLocking=true"
)
apt-get "${opts[@]}" -qq update
# With an empty status file apt resolves the whole closure, libc included.
apt-get "${opts[@]}" -qq -y --download-only install openjdk-17-jre-headless >/dev/null
count=0
for deb in "$apt/cache/archives"/*.deb; do
  dpkg-deb -x "$deb" "$root"
  count=$((count + 1))
done
[ -x "$java" ] || { echo "no java in the unpacked packages ($count .debs)" >&2; exit 1; }
rm -f "$apt/cache/archives"/*.deb  # unpacked; the folder is the cache
touch "$root/.complete"
echo "armhf JRE unpacked from $count packages: $java"
