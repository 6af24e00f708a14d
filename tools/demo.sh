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
#   tools/demo.sh --compare [OPTION...] BEFORE.cpp AFTER.cpp
#                                           two versions of a program, side
#                                           by side (traced-string-view
#                                           --compare; OPTIONs go to it)
#   tools/demo.sh --compare [OPTION...] FILE.cpp 'BUILD' 'BUILD'
#                                           one program built two ways, side
#                                           by side; each BUILD is flags, after
#                                           a compiler if it starts with one:
#                                           '-O0 -fno-elide-constructors' '-O2',
#                                           'g++ -O2' 'clang++ -O2'
#
# LESSON is the name of a program in examples/, such as pass_by_value.
# FILE.cpp is a program of your own: it is compiled with g++ -g against the
# library into the same path without .cpp, then shown. Compared programs
# are compiled into build/compare/, named after their file and build.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: tools/demo.sh [--raw | --view [OPTION...]] [LESSON | FILE.cpp]" >&2
  echo "       tools/demo.sh --compare [OPTION...] BEFORE.cpp AFTER.cpp" >&2
  echo "       tools/demo.sh --compare [OPTION...] FILE.cpp 'BUILD' 'BUILD'" >&2
  exit 2
}

# build_library [TARGET...]: builds the library (and the targets) with the
# default preset, its output shown only if it fails.
build_library() {
  mkdir -p build
  local log=build/demo-build.log
  if ! { cmake --preset default && cmake --build --preset default --target "$@"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "tools/demo.sh: the build failed; its output is above and in $log" >&2
    exit 1
  fi
}

# compile_own FILE PROGRAM [COMPILER [FLAG...]]: compiles your FILE with -g
# against the library into PROGRAM. Your compiler's messages show as they
# are: they are about your code.
compile_own() {
  local file=$1 program=$2
  shift 2
  local compiler=${1:-g++}
  [ $# -gt 0 ] && shift
  "$compiler" -std=c++17 -g -Wall "$@" -Istring/include -Ibuild/default/string/include \
    "$file" build/default/string/libtraced_string.a -lpthread -o "$program"
}

# need_file FILE: fails unless FILE is there.
need_file() {
  [ -f "$1" ] || {
    echo "tools/demo.sh: no file $1" >&2
    exit 2
  }
}

# compare FILE FILE | FILE BUILD BUILD: the compare form, which ends here.
compare() {
  [ $# -eq 2 ] || [ $# -eq 3 ] || usage
  [[ "$1" == *.cpp ]] || usage
  need_file "$1"
  if [ $# -eq 2 ]; then
    [[ "$2" == *.cpp ]] || usage
    need_file "$2"
  fi
  build_library traced_string traced_string_view
  mkdir -p build/compare
  local name programs=() build words
  name=$(basename "${1%.cpp}")
  if [ $# -eq 2 ]; then
    programs=(build/compare/"$name" build/compare/"$(basename "${2%.cpp}")")
    [ "${programs[0]}" != "${programs[1]}" ] || programs[1]+=.2
    compile_own "$1" "${programs[0]}"
    compile_own "$2" "${programs[1]}"
  else
    for build in "$2" "$3"; do
      read -r -a words <<<"$build"
      [[ "${words[0]:-}" == -* ]] && words=(g++ "${words[@]}")
      programs+=("build/compare/$name.$(printf '%s' "${words[*]}" | tr -c 'A-Za-z0-9+=.,_-' '_')")
      compile_own "$1" "${programs[-1]}" "${words[@]}"
    done
    [ "${programs[0]}" != "${programs[1]}" ] || usage
  fi
  exec build/default/viewer/traced-string-view "${viewer_options[@]}" --compare "${programs[@]}"
}

mode=text
case "${1:-}" in
  --raw | --view | --compare)
    mode=${1#--}
    shift
    ;;
  -*) usage ;;
esac
viewer_options=()
if [ "$mode" = view ] || [ "$mode" = compare ]; then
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
if [ "$mode" = compare ]; then
  compare "$@"
fi
[ $# -le 1 ] || usage

target=string_demo
program=build/default/demo/string_demo
own=
if [ $# -eq 1 ] && [[ "$1" == *.cpp ]]; then
  need_file "$1"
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

build_library "${targets[@]}"
if [ -n "$own" ]; then
  compile_own "$own" "$program"
  case "$program" in /*) ;; *) program=./$program ;; esac
fi

case "$mode" in
  raw) exec "$program" ;;
  view) exec build/default/viewer/traced-string-view --chart "${viewer_options[@]}" "$program" ;;
  text) "$program" | iconv -f GBK -t UTF-8 | nl -b a -w 2 -s '  ' ;;
esac
