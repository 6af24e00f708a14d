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
#
# CXX and CXXFLAGS, when set, build the program another way, with the
# library built the same way in a folder of its own: CXX=clang++, or
# CXXFLAGS=-O2 or "-O0 -fno-elide-constructors". -g is always added, so
# that the viewer can name your lines.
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

# The build: the default preset's, or one of its own for CXX and CXXFLAGS,
# named after them. The viewer always comes from the default preset.
compiler=${CXX:-g++}
flags=${CXXFLAGS:-}
build=build/default
if [ -n "${CXX:-}${CXXFLAGS:-}" ]; then
  build=build/demo-$(printf '%s' "$(basename "$compiler")$flags" | tr -c 'A-Za-z0-9+=._-' '_')
fi
target=string_demo
program=$build/demo/string_demo
what="the demonstration"
own=
if [ $# -eq 1 ] && [[ "$1" == *.cpp ]]; then
  [ -f "$1" ] || {
    echo "tools/demo.sh: no file $1" >&2
    exit 2
  }
  own=$1
  target=traced_string
  program=${1%.cpp}
  what="the library for $1"
elif [ $# -eq 1 ]; then
  [ -f "examples/$1.cpp" ] || {
    echo "tools/demo.sh: no lesson $1; the lessons are:" $(cd examples && ls *.cpp | sed 's/\.cpp$//') >&2
    exit 2
  }
  target=$1
  program=$build/examples/$1
  what="the lesson $1"
fi

mkdir -p build
log=build/demo-build.log
# The first build takes a minute: say what is being built, unless it is all
# built already.
up_to_date() {
  cmake --build "$1" --target "${@:2}" -- -n 2>/dev/null | grep -q '^ninja: no work to do'
}
announce() {
  up_to_date "$@" || echo "tools/demo.sh: building $what in $1 ..." >&2
}
# Builds the targets in the default preset's folder, or configures the
# folder of its own for CXX and CXXFLAGS and builds them there.
build_targets() {
  if [ "$1" = build/default ]; then
    cmake --preset default && cmake --build --preset default --target "${@:2}"
  else
    cmake -S . -B "$1" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
      -DCMAKE_CXX_FLAGS="-g $flags" -DBUILD_TESTING=OFF \
      -DTRACED_STRING_BUILD_DEMO=ON -DTRACED_STRING_BUILD_EXAMPLES=ON \
      -DTRACED_STRING_BUILD_VIEWER=OFF &&
      cmake --build "$1" --target "${@:2}"
  fi
}
# Builds the targets in that folder, or shows the build's output and fails.
build_in() {
  announce "$@"
  if ! build_targets "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "tools/demo.sh: the build failed; its output is above and in $log" >&2
    exit 1
  fi
}
if [ "$mode" = view ] && [ "$build" = build/default ]; then
  what="$what and the viewer"
  build_in "$build" "$target" traced_string_view
else
  build_in "$build" "$target"
  if [ "$mode" = view ]; then
    what="the viewer"
    build_in build/default traced_string_view
  fi
fi
if [ -n "$own" ]; then
  # Your compiler's messages show as they are: they are about your code.
  # shellcheck disable=SC2086 # CXXFLAGS holds several flags
  "$compiler" -std=c++17 -g $flags -Wall -Istring/include -I"$build/string/include" \
    "$own" "$build/string/libtraced_string.a" -lpthread -o "$program"
  case "$program" in /*) ;; *) program=./$program ;; esac
fi

case "$mode" in
  raw) exec "$program" ;;
  view) exec build/default/viewer/traced-string-view --chart "${viewer_options[@]}" "$program" ;;
  text) "$program" | iconv -f GBK -t UTF-8 | nl -b a -w 2 -s '  ' ;;
esac
