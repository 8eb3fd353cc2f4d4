#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libluajit-5.1-dev libtolua++5.1-dev lua-cjson-dev lua-cjson
  zlib1g-dev libminizip-dev libbox2d-dev libsqlite3-dev libcurl4-openssl-dev
  libssl-dev libpng-dev libfreetype-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev openjdk-17-jdk-headless
  fonts-dejavu-core python3 curl openssl
  libsdl2-dev libsdl2-mixer-dev xvfb xdotool x11-apps imagemagick love sox vorbis-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
