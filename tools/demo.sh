#!/usr/bin/env bash
# Builds the demonstration, a lesson, or a program of your own, with the
# default preset, and runs it. The program writes GBK; this shows it in
# UTF-8, numbered as the README numbers the demo's lines. The build's own
# output shows only if it fails. `tools/demo.sh --help` says how to use it.
set -euo pipefail
cd "$(dirname "$0")/.."

usage_lines() {
  echo "usage: tools/demo.sh [--raw | --view [OPTION...]] [LESSON | FILE.cpp]"
  echo "       tools/demo.sh --compare [OPTION...] BEFORE.cpp AFTER.cpp"
  echo "       tools/demo.sh --compare [OPTION...] FILE.cpp 'BUILD' 'BUILD'"
}

usage() {
  usage_lines >&2
  echo "(tools/demo.sh --help says more)" >&2
  exit 2
}

# The lessons: the programs in examples/, by name.
lessons() {
  (cd examples && ls -- *.cpp | sed 's/\.cpp$//' | tr '\n' ' ' | sed 's/ $//')
}

help() {
  usage_lines
  cat <<EOF

Builds the demonstration, a lesson or a program of your own against the
String library (the first build takes a minute) and runs it, its GBK output
shown in UTF-8 and numbered.

  tools/demo.sh                  the demonstration
  tools/demo.sh LESSON           a lesson, one of:
$(lessons | fold -s -w 47 | sed 's/ *$//; s/^/                                 /')
  tools/demo.sh FILE.cpp         your program: compiled with g++ -g against
                                 the library into FILE, the same path
                                 without .cpp (work under build/, which git
                                 ignores)
  --raw                          the program's own bytes, GBK
  --view [OPTION...]             through traced-string-view: each line with
                                 the String it is about, the statement
                                 behind it and, at the end, the lifetimes
  --compare [OPTION...] BEFORE.cpp AFTER.cpp
                                 two versions of a program side by side
  --compare [OPTION...] FILE.cpp 'BUILD' 'BUILD'
                                 one program built two ways, side by side:
                                 each BUILD is flags, after a compiler if it
                                 starts with one ('-O0 -fno-elide-constructors'
                                 and '-O2', or 'g++ -O2' and 'clang++ -O2')
  --help                         this text

Each OPTION goes to traced-string-view, as its --help tells: --no-subscripts,
--no-locations, --html FILE (a page to open in a browser), --predict (the
page asks you first), ... Compared programs are built into build/compare/,
named after their file and build.

Environment:
  CXX        the compiler (g++ if unset), such as clang++
  CXXFLAGS   its flags, such as -O2 or "-O0 -fno-elide-constructors"
With either set, the library is built the same way, in a folder of its own
under build/ (build/demo-clang++-O2, say); otherwise it is the default
preset's, in build/default. -g is always added, so that the viewer can name
your lines. The viewer is always the viewer preset's, built with g++ -O2 -g:
build/viewer/viewer/traced-string-view.
EOF
  exit 0
}

mkdir -p build
log=build/demo-build.log
# What is being built, for the line that says so.
what=

# folder_of COMPILER FLAGS: the build folder of the library built with
# COMPILER and FLAGS: the default preset's for g++ without flags, else one
# of its own, named after them.
folder_of() {
  if [ "$1" = g++ ] && [ -z "$2" ]; then
    echo build/default
  else
    echo "build/demo-$(printf '%s' "$(basename "$1")$2" | tr -c 'A-Za-z0-9+=.,_-' '_')"
  fi
}

# configure FOLDER COMPILER FLAGS: configures FOLDER: the default and the
# viewer presets' folders as their presets say, any other for COMPILER and
# FLAGS, with the demonstration and the lessons but without the viewer.
configure() {
  case "$1" in
    build/default) cmake --preset default ;;
    build/viewer) cmake --preset viewer ;;
    *)
      cmake -S . -B "$1" -G Ninja -DCMAKE_CXX_COMPILER="$2" \
        -DCMAKE_CXX_FLAGS="-g $3" -DBUILD_TESTING=OFF \
        -DTRACED_STRING_BUILD_DEMO=ON -DTRACED_STRING_BUILD_EXAMPLES=ON \
        -DTRACED_STRING_BUILD_VIEWER=OFF
      ;;
  esac
}

# say_building WHAT FOLDER: says what is built where, broken before "in"
# where one line would pass 80 columns (a program of the learner's own has
# a name of any length).
say_building() {
  local line="tools/demo.sh: building $1 in $2 ..."
  if [ ${#line} -le 80 ]; then
    echo "$line"
  else
    echo "tools/demo.sh: building $1"
    echo "  in $2 ..."
  fi
}

# build FOLDER COMPILER FLAGS TARGET...: builds the targets in FOLDER,
# configured as configure says. The first build takes a minute, so it says
# what it builds, unless all is built already; the build's output shows
# only if it fails.
build() {
  local folder=$1 compiler=$2 flags=$3
  shift 3
  cmake --build "$folder" --target "$@" -- -n 2>/dev/null | grep -q '^ninja: no work to do' ||
    say_building "$what" "$folder" >&2
  if ! { configure "$folder" "$compiler" "$flags" && cmake --build "$folder" --target "$@"; } \
    >"$log" 2>&1; then
    cat "$log" >&2
    echo "tools/demo.sh: the build failed; its output is above and in $log" >&2
    exit 1
  fi
}

# The viewer, optimised and with its debug information: the viewer
# preset's.
viewer=build/viewer/viewer/traced-string-view
build_viewer() {
  what="the viewer"
  build build/viewer g++ "" traced_string_view
}

# compile_own FILE PROGRAM COMPILER FLAGS: compiles your FILE with -g
# against the library built the same way, into PROGRAM. Your compiler's
# messages show as they are: they are about your code.
compile_own() {
  local file=$1 program=$2 compiler=$3 flags=$4 folder
  folder=$(folder_of "$compiler" "$flags")
  what="the library for $file"
  build "$folder" "$compiler" "$flags" traced_string
  # shellcheck disable=SC2086 # FLAGS holds several flags
  "$compiler" -std=c++17 -g $flags -Wall -Istring/include -I"$folder/string/include" \
    "$file" "$folder/string/libtraced_string.a" -lpthread -o "$program"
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
  mkdir -p build/compare
  local name programs=() way words
  name=$(basename "${1%.cpp}")
  if [ $# -eq 2 ]; then
    programs=(build/compare/"$name" build/compare/"$(basename "${2%.cpp}")")
    [ "${programs[0]}" != "${programs[1]}" ] || programs[1]+=.2
    compile_own "$1" "${programs[0]}" "$compiler" "$flags"
    compile_own "$2" "${programs[1]}" "$compiler" "$flags"
  else
    for way in "$2" "$3"; do
      read -r -a words <<<"$way"
      [[ "${words[0]:-}" == -* ]] && words=(g++ "${words[@]}")
      programs+=("build/compare/$name.$(printf '%s' "${words[*]}" | tr -c 'A-Za-z0-9+=.,_-' '_')")
      compile_own "$1" "${programs[-1]}" "${words[0]}" "${words[*]:1}"
    done
    [ "${programs[0]}" != "${programs[1]}" ] || usage
  fi
  build_viewer
  exec "$viewer" "${viewer_options[@]}" --compare "${programs[@]}"
}

mode=text
case "${1:-}" in
  --help | -h) help ;;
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
compiler=${CXX:-g++}
flags=${CXXFLAGS:-}
if [ "$mode" = compare ]; then
  compare "$@"
fi
[ $# -le 1 ] || usage

folder=$(folder_of "$compiler" "$flags")
target=string_demo
program=$folder/demo/string_demo
what="the demonstration"
own=
if [ $# -eq 1 ] && [[ "$1" == *.cpp ]]; then
  need_file "$1"
  own=$1
  target=traced_string
  program=${1%.cpp}
elif [ $# -eq 1 ]; then
  [ -f "examples/$1.cpp" ] || {
    if [ -f "$1.cpp" ]; then
      again=(tools/demo.sh)
      [ "$mode" = text ] || again+=("--$mode")
      echo "tools/demo.sh: no lesson $1, but $1.cpp exists: name the file" \
        "with its .cpp (${again[*]} ${viewer_options[*]:+${viewer_options[*]} }$1.cpp)" >&2
    else
      echo "tools/demo.sh: no lesson $1; the lessons are: $(lessons)" >&2
    fi
    exit 2
  }
  target=$1
  program=$folder/examples/$1
  what="the lesson $1"
fi

if [ -n "$own" ]; then
  compile_own "$own" "$program" "$compiler" "$flags"
else
  build "$folder" "$compiler" "$flags" "$target"
fi
[ "$mode" != view ] || build_viewer
if [ -n "$own" ]; then
  case "$program" in /*) ;; *) program=./$program ;; esac
fi

case "$mode" in
  raw) exec "$program" ;;
  view) exec "$viewer" --chart "${viewer_options[@]}" "$program" ;;
  text) "$program" | iconv -f GBK -t UTF-8 | nl -b a -w 2 -s '  ' ;;
esac
