#!/usr/bin/env bash
# Builds the fuzzer with the fuzz preset and runs it for SECONDS (default 60),
# starting from the checked-in corpus. New inputs go to build/fuzz/corpus;
# an input that fails is written to build/fuzz/ and the script fails.
#
#   tools/run-fuzzer.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."

cmake --workflow --preset fuzz
mkdir -p build/fuzz/corpus
build/fuzz/fuzz/string_fuzzer \
  -max_total_time="$seconds" \
  -print_final_stats=1 \
  -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus fuzz/corpus
