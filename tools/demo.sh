#!/usr/bin/env bash
# Builds the demonstration, a lesson, or a program of your own, with the
# default preset, and runs it. The program writes GBK; this shows it in
# UTF-8, numbered as the README numbers the demo's lines. The build's own
# output shows only if it fails.
#
#   tools/demo.sh [LESSON]                  the output in UTF-8, numbered
#   tools/demo.sh --raw [LESSON]            the program's own bytes, GBK
#   tools/demo.sh --view [OPTION...] [LESSON | FILE.cpp]
#                                           through traced-string-view, with
#                                           the lifetimes; OPTIONs go to it
#
# LESSON is the name of a program in examples/, such as pass_by_value.
# FILE.cpp is a program of your own: it is compiled with g++ -g against the
# library into the same path without .cpp, then shown.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: tools/demo.sh [--raw | --view [OPTION...]] [LESSON | FILE.cpp]" >&2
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
viewer_options=()
if [ "$mode" = view ]; then
  while [ $# -gt 0 ] && [[ "$1" == -* ]]; do
    viewer_options+=("$1")
    # The viewer's options that take a value.
    case "$1" in
      --html | --stdout | --records)
        [ $# -ge 2 ] || usage
        viewer_options+=("$2")
        shift
        ;;
    esac
    shift
  done
fi
[ $# -le 1 ] || usage

target=string_demo
program=build/default/demo/string_demo
own=
if [ $# -eq 1 ] && [[ "$1" == *.cpp ]]; then
  [ -f "$1" ] || {
    echo "tools/demo.sh: no file $1" >&2
    exit 2
  }
  own=$1
  target=traced_string
  program=${1%.cpp}
elif [ $# -eq 1 ]; then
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
if [ -n "$own" ]; then
  # Your compiler's messages show as they are: they are about your code.
  g++ -std=c++17 -g -Wall -Istring/include -Ibuild/default/string/include \
    "$own" build/default/string/libtraced_string.a -lpthread -o "$program"
  case "$program" in /*) ;; *) program=./$program ;; esac
fi

case "$mode" in
  raw) exec "$program" ;;
  view) exec build/default/viewer/traced-string-view --chart "${viewer_options[@]}" "$program" ;;
  text) "$program" | iconv -f GBK -t UTF-8 | nl -b a -w 2 -s '  ' ;;
esac
