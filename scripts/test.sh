#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under CTest.
# SANITIZE=1 builds into build-sanitize/ with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the same tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ "${SANITIZE:-0}" = 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-sanitize} BUILD_TYPE=Debug CMAKE_ARGS="-DVANTOR_SANITIZE=ON ${CMAKE_ARGS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
