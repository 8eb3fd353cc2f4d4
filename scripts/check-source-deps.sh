#!/usr/bin/env bash
# Proves the Android build's dependencies without Android's NDK: Debian's
# aarch64 cross compiler stands in for the NDK's clang, against a sysroot that
# holds only what the NDK also has (the C and C++ libraries, zlib, EGL and
# GLES 2.0). Every other library is downloaded from its pinned source,
# checked, built for arm64 (cmake/SourceDependencies.cmake), and libvantor.so
# links against them; the library is then loaded under qemu-user and runs Lua.
# Needs the network (deb.debian.org); not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build-deps-arm64}
root=$PWD
sysroot=$root/$dir/sysroot
build=$root/$dir/build

ARCH=arm64 ARM64_SYSROOT=$sysroot ARM64_PACKAGES="libc6-dev libstdc++-12-dev zlib1g-dev libegl-dev libgles-dev" \
  scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" -DVANTOR_ARM64_SYSROOT="$sysroot" \
  -DVANTOR_DEPS_FROM_SOURCE=ON ${CMAKE_ARGS:-}
cmake --build "$build" --target vantor

lib=$build/src/libvantor.so
curl_lib=$build/deps/lib/libcurl.so
fail() { echo "check-source-deps: $*" >&2; exit 1; }
readelf -h "$lib" | grep -q 'AArch64' || fail "$lib is not an arm64 library"
# Only the system's libraries stay outside; the pinned ones are inside.
needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for soname in $needed; do
  case $soname in
    libEGL.so*|libGLESv2.so*|libz.so*|libstdc++.so*|libm.so*|libc.so*|libgcc_s.so*|ld-linux-*) ;;
    *) fail "libvantor.so needs $soname, which is not a system library of the target" ;;
  esac
done
undefined=$(aarch64-linux-gnu-nm -D --undefined-only "$lib" |
            grep -E ' (lua_|luaL_|luaopen_|tolua_|sqlite3_|FT_|png_|EVP_|OPENSSL_|unz|zip[A-Z]|_ZN.*b2)' || true)
[ -z "$undefined" ] || fail "symbols of the pinned libraries left undefined in libvantor.so: $undefined"
readelf -d "$curl_lib" | grep -q 'NEEDED.*lib\(ssl\|crypto\)' && fail "libcurl.so needs a shared OpenSSL"

# Load it on arm64 (qemu-user with the sysroot): every symbol resolves, and
# LuaJIT runs a chunk; libcurl reports its TLS library.
cat >"$build/load_check.c" <<'C'
#include <dlfcn.h>
#include <stdio.h>
typedef void* (*newstate_fn)(void);
typedef void (*openlibs_fn)(void*);
typedef int (*dostring_fn)(void*, const char*);
typedef int (*pcall_fn)(void*, int, int, int);
typedef double (*tonumber_fn)(void*, int);
typedef const char* (*version_fn)(void);
int main(int argc, char** argv) {
  void* vantor = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!vantor) { fprintf(stderr, "%s\n", dlerror()); return 1; }
  void* L = ((newstate_fn)dlsym(vantor, "luaL_newstate"))();
  ((openlibs_fn)dlsym(vantor, "luaL_openlibs"))(L);
  if (((dostring_fn)dlsym(vantor, "luaL_loadstring"))(L, "return #jit.arch + 40") ||
      ((pcall_fn)dlsym(vantor, "lua_pcall"))(L, 0, 1, 0)) { fprintf(stderr, "Lua failed\n"); return 1; }
  printf("LuaJIT on %s: %g\n", "arm64", ((tonumber_fn)dlsym(vantor, "lua_tonumber"))(L, -1));
  printf("SQLite %s\n", ((version_fn)dlsym(vantor, "sqlite3_libversion"))());
  void* curl = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  if (!curl) { fprintf(stderr, "%s\n", dlerror()); return 1; }
  printf("%s\n", ((version_fn)dlsym(curl, "curl_version"))());
  return 0;
}
C
aarch64-linux-gnu-gcc --sysroot="$sysroot" -o "$build/load_check" "$build/load_check.c" -ldl
qemu=$(command -v qemu-aarch64-static || command -v qemu-aarch64) ||
  fail "neither qemu-aarch64-static nor qemu-aarch64 is installed (Debian's qemu-user-static), so the library cannot be loaded"
report=$("$qemu" -L "$sysroot" "$build/load_check" "$lib" "$curl_lib") || fail "libvantor.so does not load on arm64"
echo "$report"
[ "$(echo "$report" | head -1)" = "LuaJIT on arm64: 45" ] || fail "LuaJIT gave a wrong result"
echo "check-source-deps: libvantor.so ($(du -h "$lib" | cut -f1)) for arm64 links LuaJIT, tolua++, lua-cjson," \
     "minizip, Box2D, SQLite, OpenSSL's libcrypto, libpng and FreeType built from their pinned sources," \
     "needs only the system's libraries ($needed), and loads and runs Lua under qemu; libcurl.so" \
     "(opened at run time) is built too, with OpenSSL inside."
