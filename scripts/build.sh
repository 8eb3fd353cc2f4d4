#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR and CMAKE_ARGS override):
# everything, or only the targets named (scripts/build.sh skirmish_sample).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" ${1:+--target "$@"}
