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
# clang-tidy reads it, without precompiled headers, has the library, the
# viewer, the demo and the tests, each file compiled alone; the same with
# every target's files compiled together (CMake's unity build), in a few
# batches (the viewer's in two, which clang-tidy reads side by side); the fuzz preset's, in a folder of its own so that a fuzz build
# may run meanwhile, has the fuzzer.
cmake --preset default -B build/lint -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DTRACED_STRING_VIEWER_UNITY_BUILD=OFF \
  -DTRACED_STRING_TESTS_UNITY_BUILD=OFF >/dev/null
cmake --preset default -B build/lint-unity -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DCMAKE_UNITY_BUILD=ON \
  -DTRACED_STRING_VIEWER_UNITY_BATCHES=2 >/dev/null
cmake --preset fuzz -B build/lint-fuzz >/dev/null
# A batch includes the files it compiles together, which is what the build
# does, not a fault of theirs.
printf '%s\n' 'InheritParentConfig: true' 'Checks: -bugprone-suspicious-include' \
  >build/lint-unity/.clang-tidy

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
# them twice. A unity build's batches come with the files they include.
database_files() {
  python3 -c '
import json, re, sys
files = dict.fromkeys(entry["file"] for entry in json.load(open(sys.argv[1] + "/compile_commands.json")))
for batch in [f for f in files if "/Unity/" in f]:
    files.update(dict.fromkeys(re.findall(r"#include \"([^\"]+)\"", open(batch).read())))
print("\n".join(files))' "$1"
}

# Makes the files that a build generates (the page's style sheet and
# script, built into PageAssets.cpp) and its database names, when missing:
# the checks read them.
make_generated() {
  local generated
  mapfile -t generated < <(database_files "build/$1" | grep -F "$PWD/build/$1/" |
    while read -r file; do [ -e "$file" ] || echo "${file#"$PWD/build/$1/"}"; done)
  if [ ${#generated[@]} -gt 0 ]; then
    cmake --build "build/$1" --target "${generated[@]}" >/dev/null
  fi
}

# What clang-tidy reads, a line each, "BUILD FILE": the project's own
# sources, those of a target of several files in its batches, since most
# of the time goes to the standard and test headers every file includes
# (a third of the time of reading each file alone), the others alone. The
# viewer's files are compiled in batches by the build too; the sanitize
# preset compiles each alone, so that a missing #include still shows.
tidy_inputs() {
  python3 -c '
import json, re, sys
def files(build):
    return dict.fromkeys(entry["file"] for entry in json.load(open(build + "/compile_commands.json")))
own = re.compile(r"/(string/src|viewer|demo|examples|tests|bench)/")
alone = [f for f in files("build/lint") if "/build/" not in f and own.search(f)]
batched = set()
for batch in files("build/lint-unity"):
    included = re.findall(r"#include \"([^\"]+)\"", open(batch).read()) if "/Unity/" in batch else []
    if len(included) > 1 and not set(included) <= batched and any(f in alone for f in included):
        batched.update(included)
        print("build/lint-unity", batch)
for f in alone:
    if f not in batched:
        print("build/lint", f)'
}

echo "== clang-tidy"
make_generated lint-unity
tidy_inputs | xargs -P 2 -L 1 bash -c 'tidy -p "$@"' _
tidy -p build/lint-fuzz fuzz/StringFuzzer.cpp

echo "== cppcheck"
for build in lint lint-fuzz; do
  # cppcheck reads every file the database names, the ones the build
  # generates too. A lesson's plain loop reads best; what a moved-from
  # MovableString holds is what its tests and its program look at.
  make_generated "$build"
  cppcheck --project="build/$build/compile_commands.json" --library=googletest \
    --enable=warning,style,performance,portability --std=c++17 \
    --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet \
    --suppress='useStlAlgorithm:*examples/*' \
    --suppress='accessMoved:*tests/MovableStringTest.cpp' \
    --suppress='accessMoved:*tests/movable/moves.cpp'
done
echo "lint: clean"
