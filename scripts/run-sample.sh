#!/usr/bin/env bash
# Installs what is missing, builds, and runs the sample game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/host/vantor run samples/hello --writable "${WRITABLE:-build/sample-writable}" "$@"
