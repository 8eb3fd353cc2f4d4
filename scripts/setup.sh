#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# ARCH=arm64 also sets the machine up for the 64-bit ARM build that runs under
# emulation: the cross compiler and qemu-user, the arm64 libraries unpacked into
# a private sysroot (build-arm64/sysroot, or ARM64_SYSROOT), and qemu's binfmt
# handler where the kernel lets root register it.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libluajit-5.1-dev libtolua++5.1-dev lua-cjson-dev lua-cjson
  zlib1g-dev libminizip-dev libbox2d-dev libsqlite3-dev libcurl4-openssl-dev
  libssl-dev libpng-dev libfreetype-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev openjdk-17-jdk-headless
  fonts-dejavu-core python3 curl openssl
  libsdl2-dev libsdl2-mixer-dev xvfb xdotool x11-apps imagemagick love sox vorbis-tools
  aapt zipalign apksigner libsmali-java android-framework-res dexdump
)
# What the arm64 build links and its tests load, from the arm64 archive.
arm64_packages=(
  libc6-dev libstdc++-12-dev
  libluajit-5.1-dev libtolua++5.1-dev lua-cjson-dev lua-cjson
  zlib1g-dev libminizip-dev libbox2d-dev libsqlite3-dev libcurl4-openssl-dev
  libssl-dev libpng-dev libfreetype-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libgmock-dev openjdk-17-jdk-headless libsdl2-dev libsdl2-mixer-dev
)
# ARM64_PACKAGES names another set (scripts/check-source-deps.sh: only what
# Android's NDK also has, the rest being built from source).
if [ -n "${ARM64_PACKAGES:-}" ]; then
  read -ra arm64_packages <<<"$ARM64_PACKAGES"
fi
if [ "${ARCH:-}" = arm64 ]; then
  # Only tools for the build machine: nothing here replaces an installed package.
  packages+=(g++-aarch64-linux-gnu qemu-user-static)
fi

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo_cmd apt-get update -qq
  if [ "${ARCH:-}" = arm64 ]; then
    # Other builds share this machine: refuse an install that would remove or
    # replace any installed package instead of only adding new ones.
    changes=$($sudo_cmd apt-get install -s --no-install-recommends "${missing[@]}" |
              grep -E '^(Remv |Inst [^ ]+ \[)' || true)
    if [ -n "$changes" ]; then
      echo "setup: installing ${missing[*]} would change installed packages:" >&2
      echo "$changes" >&2
      exit 1
    fi
  fi
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${ARCH:-}" = arm64 ] || exit 0

# The arm64 libraries go into a sysroot of the build's own through a private
# apt state (arm64 only, nothing installed): the machine's dpkg database, its
# architectures and its amd64 packages stay as they are.
sysroot=${ARM64_SYSROOT:-$PWD/build-arm64/sysroot}
apt_root=$(dirname "$sysroot")/apt
stamp=$sysroot/.packages
wanted=$(printf '%s\n' "${arm64_packages[@]}")
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
  echo "setup: unpacking the arm64 libraries into $sysroot"
  rm -rf "$sysroot" "$apt_root"
  mkdir -p "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$sysroot"
  : >"$apt_root/status"
  apt_opts=(-o APT::Architecture=arm64 -o APT::Architectures::=arm64
            -o Dir::State="$apt_root" -o Dir::State::Lists="$apt_root/lists"
            -o Dir::State::status="$apt_root/status" -o Dir::Cache="$apt_root/cache"
            -o Debug::NoLocking=1 -o APT::Install-Recommends=0 -o APT::Sandbox::User="$(id -un)")
  apt-get "${apt_opts[@]}" update -qq
  apt-get "${apt_opts[@]}" install -qq -y --download-only "${arm64_packages[@]}" >/dev/null
  for deb in "$apt_root"/cache/archives/*.deb; do dpkg -x "$deb" "$sysroot"; done
  # Links that name an absolute path would leave the sysroot (for the linker)
  # or reach the build machine's amd64 files: make them relative.
  find "$sysroot" -type l -lname '/*' -print0 |
    while IFS= read -r -d '' link; do
      target=$(readlink "$link")
      ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
    done
  rm -rf "$apt_root/cache/archives"
  echo "$wanted" >"$stamp"
fi

# With qemu's binfmt handler, arm64 programs that start arm64 programs
# (the death tests that start their test program again) work too; without it
# they are left out (scripts/test.sh).
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  $sudo_cmd mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
fi
if [ -e "$binfmt/register" ] && [ ! -e "$binfmt/qemu-aarch64" ]; then
  # F: the kernel opens the emulator now, so it also works inside other mount namespaces.
  magic='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
  mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":qemu-aarch64:M::$magic:$mask:/usr/bin/qemu-aarch64-static:F" |
    $sudo_cmd tee "$binfmt/register" >/dev/null 2>&1 || true
fi
