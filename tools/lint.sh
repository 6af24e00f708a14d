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

echo "== clang-tidy"
run-clang-tidy -quiet -p build/default 'string/src|demo/|tests/|bench/'
clang-tidy --quiet -p build/fuzz fuzz/StringFuzzer.cpp

echo "== cppcheck"
for build in default fuzz; do
  cppcheck --project="build/$build/compile_commands.json" --library=googletest \
    --enable=warning,style,performance,portability --std=c++17 \
    --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet
done
echo "lint: clean"
