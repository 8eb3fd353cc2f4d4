#!/usr/bin/env bash
# Installs what is missing, builds, and runs the sample game, Skirmish, as a
# package zip: it starts the sample's server on 127.0.0.1 (the published
# update folder and the leaderboard), extracts itself into the cache on its
# first start and updates itself from that server. With a display it opens a
# window (the mouse is the finger); without one (or with --headless) it plays
# one round from its touch file with a fresh writable folder and writes
# pictures of chosen frames.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The sample's package and server folder, with the command and library they
# need: none of the tests.
scripts/build.sh skirmish_sample
build_dir=$(cd "${BUILD_DIR:-build}" && pwd)
tools=samples/skirmish-tools

headless=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then headless=1; fi
for arg in "$@"; do [ "$arg" = --headless ] && headless=1; done

server_out=$(mktemp)
python3 "$tools/server.py" --updates "$build_dir/samples/skirmish-server" --scores "$tools/scores.json" >"$server_out" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; rm -f "$server_out"' EXIT
for _ in $(seq 100); do [ -s "$server_out" ] && break; sleep 0.05; done
line=$(head -n 1 "$server_out")
[ "${line%%=*}" = SKIRMISH_SERVER ] || { echo "the sample's server did not start" >&2; exit 1; }
export SKIRMISH_SERVER=${line#*=}
echo "The sample's server (updates and leaderboard) is at $SKIRMISH_SERVER"

run=("$build_dir/host/vantor" run "$build_dir/samples/skirmish.zip")
if [ "$headless" = 0 ]; then
  echo "Skirmish opens in a window: swipe the level cards, click one to play; click the field to strike the"
  echo "raiders before they reach the tower; D outlines the rocks. Escape goes back (and quits on the title);"
  echo "F5 reloads the scripts."
  "${run[@]}" --writable "${WRITABLE:-$build_dir/sample-writable}" "$@"
  exit
fi

writable=$build_dir/sample-round
rm -rf "$writable"
pictures=${PICTURES:-$build_dir/sample-pictures}
mkdir -p "$pictures"
echo "No display here: Skirmish plays one round headless from $tools/round.txt (first start: extraction and update)."
shots=()
for frame in 8 28 300 482 960 1040; do shots+=(--screenshot "$frame:$pictures/frame-$frame.png"); done
"${run[@]}" --writable "$writable" --headless --dt 0.033 --wait-idle --frames 1040 --input "$tools/round.txt" \
  "${shots[@]}" "$@"
echo "Pictures of frames 8 (start), 28 (title), 300 (battle), 482 (between waves), 960 (result) and 1040"
echo "(title with the new score) are in $pictures"
