#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under CTest.
# SANITIZE=1 builds into build-sanitize/ with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the same tests there.
# ARCH=arm64 cross-builds for 64-bit ARM into build-arm64/ and runs the same
# tests under qemu-user (the fuzz runs, which build the build machine's code
# with clang, are left out; the tests labelled needs-binfmt only run where
# qemu's binfmt handler could be registered).
# JOBS sets how many tests run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest_args=()
if [ "${SANITIZE:-0}" = 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-sanitize} BUILD_TYPE=Debug CMAKE_ARGS="-DVANTOR_SANITIZE=ON ${CMAKE_ARGS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
if [ "${ARCH:-}" = arm64 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-arm64}
  export CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchains/aarch64-linux-gnu.cmake ${CMAKE_ARGS:-}"
  # Programs that the tests' own programs start (the death tests that start
  # their program again) reach the emulator through the kernel's binfmt
  # handler, which takes the arm64 libraries from here.
  export QEMU_LD_PREFIX=${ARM64_SYSROOT:-$PWD/build-arm64/sysroot}
  if ! grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-aarch64 2>/dev/null; then
    echo "test.sh: no binfmt handler for arm64 programs here: the tests that start one from another are left out"
    ctest_args+=(-LE needs-binfmt)
  fi
fi
scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j"${JOBS:-$(nproc)}" "${ctest_args[@]}" "$@"
