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

# Compilation databases: the default build has the library, the demo and
# the tests; the fuzz build has the fuzzer.
cmake --preset default >/dev/null
cmake --preset fuzz >/dev/null

# clang-tidy also tells, on standard error, how many warnings the compiler
# generated in all ("29606 warnings generated."): nearly all of them in
# system headers, and none shown. Only its findings matter; those lines go.
quiet_counts() { grep -v -E '^[0-9]+ warnings? generated\.$' >&2 || true; }

echo "== clang-tidy"
mapfile -t tidy_sources < <(python3 -c '
import json
for entry in json.load(open("build/default/compile_commands.json")):
    print(entry["file"])' | grep -E '/(string/src|demo|examples|tests|bench)/')
printf '%s\n' "${tidy_sources[@]}" |
  xargs -P 2 -n 4 clang-tidy --quiet -p build/default 2> >(quiet_counts)
clang-tidy --quiet -p build/fuzz fuzz/StringFuzzer.cpp 2> >(quiet_counts)

echo "== cppcheck"
for build in default fuzz; do
  cppcheck --project="build/$build/compile_commands.json" --library=googletest \
    --enable=warning,style,performance,portability --std=c++17 \
    --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet \
    --suppress='useStlAlgorithm:*examples/*' # a lesson's plain loop reads best
done
echo "lint: clean"
