#!/usr/bin/env bash
# Builds the demonstration, or one lesson, with the default preset and runs
# it. The program writes GBK; this shows it in UTF-8, numbered as the README
# numbers the demo's lines. The build's own output shows only if it fails.
#
#   tools/demo.sh [LESSON]           the output in UTF-8, numbered
#   tools/demo.sh --raw [LESSON]     the program's own bytes, GBK
#   tools/demo.sh --view [LESSON]    through traced-string-view: which String
#                                    each line is about, and the lifetimes
#
# LESSON is the name of a program in examples/, such as pass_by_value.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: tools/demo.sh [--raw | --view] [LESSON]" >&2
  exit 2
}

mode=text
case "${1:-}" in
  --raw | --view)
    mode=${1#--}
    shift
    ;;
  -*) usage ;;
esac
[ $# -le 1 ] || usage

target=string_demo
program=build/default/demo/string_demo
if [ $# -eq 1 ]; then
  [ -f "examples/$1.cpp" ] || {
    echo "tools/demo.sh: no lesson $1; the lessons are:" $(cd examples && ls *.cpp | sed 's/\.cpp$//') >&2
    exit 2
  }
  target=$1
  program=build/default/examples/$1
fi
targets=("$target")
[ "$mode" = view ] && targets+=(traced_string_view)

mkdir -p build
log=build/demo-build.log
if ! { cmake --preset default && cmake --build --preset default --target "${targets[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "tools/demo.sh: the build failed; its output is above and in $log" >&2
  exit 1
fi

case "$mode" in
  raw) exec "$program" ;;
  view) exec build/default/viewer/traced-string-view --chart "$program" ;;
  text) "$program" | iconv -f GBK -t UTF-8 | nl -b a -w 2 -s '  ' ;;
esac
