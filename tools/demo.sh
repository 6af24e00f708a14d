#!/usr/bin/env bash
# Builds the demonstration with the default preset and runs it. Its output,
# GBK-encoded, is shown in UTF-8 with the line numbers the README's table
# uses. The build's own output is shown only if the build fails.
#
#   tools/demo.sh          the transcript in UTF-8, numbered
#   tools/demo.sh --raw    the program's own bytes, GBK, as it writes them
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "" | --raw) ;;
  *)
    echo "usage: tools/demo.sh [--raw]" >&2
    exit 2
    ;;
esac

mkdir -p build
log=build/demo-build.log
if ! { cmake --preset default && cmake --build --preset default --target string_demo; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "tools/demo.sh: the build failed; its output is above and in $log" >&2
  exit 1
fi

if [ "${1:-}" = --raw ]; then
  exec build/default/demo/string_demo
fi
build/default/demo/string_demo | iconv -f GBK -t UTF-8 | nl -b a -w 2 -s '  '
