#!/usr/bin/env bash
# Static checks over the project's C++ sources: clang-format's layout,
# clang-tidy with the checks in .clang-tidy, and cppcheck. Fails on any
# finding.
#
#   tools/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')

echo "== clang-format"
clang-format --dry-run --Werror "${sources[@]}"

# Compilation databases: the default configuration, made with clang++ as
# clang-tidy reads it, without precompiled headers and with each of the
# viewer's files compiled alone, has the library, the viewer, the demo and
# the tests; the fuzz preset's, in a folder of its own so that a fuzz build
# may run meanwhile, has the fuzzer.
cmake --preset default -B build/lint -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DTRACED_STRING_VIEWER_UNITY_BUILD=OFF >/dev/null
cmake --preset fuzz -B build/lint-fuzz >/dev/null

# clang-tidy also tells, on standard error, how many warnings the compiler
# generated in all ("29606 warnings generated."): nearly all of them in
# system headers, and none shown. Only its findings matter, so each run's
# standard error goes through this filter (findings and errors pass).
tidy() {
  bash -o pipefail -c 'clang-tidy --quiet "$@" 2>&1 >&3 |
    { grep -v -E "^[0-9]+ warnings? generated\.\$" || true; } >&2' tidy "$@" 3>&1
}
export -f tidy

# The files a build's compilation database names, one a line, each once:
# a file compiled for two targets (the library's two builds, a program at
# -O0 and -O2) has two entries, and clang-tidy would take the same one of
# them twice.
database_files() {
  python3 -c '
import json, sys
files = [entry["file"] for entry in json.load(open(sys.argv[1] + "/compile_commands.json"))]
print("\n".join(dict.fromkeys(files)))' "$1"
}

echo "== clang-tidy"
mapfile -t tidy_sources < <(database_files build/lint | grep -v '/build/' |
  grep -E '/(string/src|viewer|demo|examples|tests|bench)/')
printf '%s\n' "${tidy_sources[@]}" | xargs -P 2 -n 4 bash -c 'tidy -p build/lint "$@"' _
tidy -p build/lint-fuzz fuzz/StringFuzzer.cpp

echo "== cppcheck"
for build in lint lint-fuzz; do
  # cppcheck reads every file the database names, the ones the build
  # generates too (the page's style sheet and script, built into
  # PageAssets.cpp): those that are missing are made first.
  mapfile -t generated < <(database_files "build/$build" | grep -F "$PWD/build/$build/" |
    while read -r file; do [ -e "$file" ] || echo "${file#"$PWD/build/$build/"}"; done)
  if [ ${#generated[@]} -gt 0 ]; then
    cmake --build "build/$build" --target "${generated[@]}" >/dev/null
  fi
  cppcheck --project="build/$build/compile_commands.json" --library=googletest \
    --enable=warning,style,performance,portability --std=c++17 \
    --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet \
    --suppress='useStlAlgorithm:*examples/*' # a lesson's plain loop reads best
done
echo "lint: clean"
