#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# into their own build folder and runs each for a bounded time.
#   FUZZ_BUILD_DIR  build folder (default /tmp/build-fuzz)
#   FUZZ_SECONDS    seconds per target (default 60)
# Targets named on the command line run instead of all of them.
# Exit status: 0 when no target found a fault.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${FUZZ_BUILD_DIR:-/tmp/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=(fuzz_utf8_text fuzz_tokens_url fuzz_decompress fuzz_update_lists fuzz_json fuzz_skeleton_readers)
if [ $# -gt 0 ]; then targets=("$@"); fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTOR_FUZZ=ON >/dev/null
cmake --build "$build_dir" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  corpus="$build_dir/tests/fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: $seconds s"
  log="$build_dir/tests/fuzz/$target.log"
  # The corpus grows across runs; the seeds stay as they are.
  if "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build_dir/tests/fuzz/$target-" "$corpus" "tests/fuzz/seeds/$target" 2>"$log"; then
    grep -a -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$log" || true
  else
    # The sanitizer's report, or the end of the log when there is none.
    grep -a -A 40 -E 'ERROR: |deadly signal' "$log" || tail -n 40 "$log"
    echo "$target: FAULT (input saved as $build_dir/tests/fuzz/$target-*, full log $log)"
    status=1
  fi
done
exit $status
