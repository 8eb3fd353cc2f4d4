#!/usr/bin/env bash
# Installs what is missing, builds, and runs the sample game's package: it
# extracts itself into the cache and updates itself from the update server
# folder that the build published (through a file:// address). With a display
# it opens a window; without one (or with --headless) it runs a fixed number
# of frames and writes the last one as a picture.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=$(cd "${BUILD_DIR:-build}" && pwd)
export HELLO_UPDATE_SERVER=${HELLO_UPDATE_SERVER:-file://$build_dir/samples/hello-server/}
run=("$build_dir/host/vantor" run "$build_dir/samples/hello.zip" --writable "${WRITABLE:-$build_dir/sample-writable}")

headless=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then headless=1; fi
for arg in "$@"; do [ "$arg" = --headless ] && headless=1; done

if [ "$headless" = 0 ]; then
  echo "The sample opens a window: a tiled floor, the title, four balls and a frame counter, after it has"
  echo "extracted and updated itself. Close the window (or press Ctrl+C here) to quit; F5 reloads its scripts."
  exec "${run[@]}" "$@"
fi

frames=${FRAMES:-90}
picture=${PICTURE:-$build_dir/sample.png}
echo "No display here: the sample runs $frames frames headless (waiting for its extraction and update)."
"${run[@]}" --headless --dt 0.033 --wait-idle --frames "$frames" --screenshot "$frames:$picture" "$@"
echo "Frame $frames of the sample is in $picture"
