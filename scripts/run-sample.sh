#!/usr/bin/env bash
# Installs what is missing, builds, and runs the sample game's package: it
# extracts itself into the cache and updates itself from the update server
# folder that the build published (through a file:// address).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=$(cd "${BUILD_DIR:-build}" && pwd)
HELLO_UPDATE_SERVER=${HELLO_UPDATE_SERVER:-file://$build_dir/samples/hello-server/} \
  exec "$build_dir/host/vantor" run "$build_dir/samples/hello.zip" \
  --writable "${WRITABLE:-$build_dir/sample-writable}" "$@"
