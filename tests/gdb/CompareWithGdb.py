#!/usr/bin/env python3
"""Compares the statement the viewer places each trace line at, and the
thread it names, with the ones that gdb's backtrace and thread give at the
same call (placements.py), for the lessons (those of MovableString's moves
among them) and learners' programs, each built with g++ and clang++ at -O0
and -O2; and
checks that each note on the standard library's work is borne out by the
calls it heads.

Usage: CompareWithGdb.py VIEWER LIBRARY INCLUDES SOURCE_DIR WORK_DIR

Where the two rightly differ, the difference is counted under its reason
and the test passes; any other difference fails it. Prints "SKIPPED:" where
gdb or a compiler is missing."""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

PROGRAMS = [
    "examples/initialisation.cpp", "examples/pass_by_value.cpp",
    "examples/temporary_lifetime.cpp", "examples/exception_unwinding.cpp",
    "examples/vector_growth.cpp", "examples/self_assignment.cpp",
    "examples/conversions.cpp", "examples/returning.cpp",
    "tests/statements/closure.cpp", "tests/statements/animals.cpp",
    "tests/statements/book.cpp", "tests/statements/after_main.cpp",
    "tests/statements/sorting.cpp", "tests/statements/person_copy.cpp",
    "tests/statements/vector_push.cpp", "tests/statements/constructors.cpp",
    "tests/statements/containers.cpp", "tests/statements/threads.cpp",
    "tests/statements/deep_library.cpp", "tests/statements/range_for.cpp",
    "demo/Demonstration.cpp",
    "tests/movable/moves.cpp", "examples/compare/grow_movable.cpp",
    "examples/compare/move_const.cpp", "examples/compare/push_move.cpp",
    "examples/compare/movable_return.cpp",
    "examples/compare/note_noexcept.cpp", "examples/compare/note_throwing.cpp",
]
BUILDS = [("g++", "-O0"), ("g++", "-O2"), ("clang++", "-O0"),
          ("clang++", "-O2")]


# The notes a view gives of a line of its own, above it: not headings.
LINES_OWN_NOTES = ("    (destroyed as an exception unwinds",
                   "    (copied, not moved", "    (assigned by copy",
                   "    (#")  # "(#1 is left empty: ...)", of a move


def view_of(viewer, program, source_dir):
    """The viewer's view of program's run."""
    return subprocess.run([viewer, program], cwd=source_dir,
                          capture_output=True, text=True, check=True).stdout


# The calls a note of the library's work may head, by the verb it uses, the
# first of these that it holds; a note that names the function ("inside
# std::map::erase") may head any.
NOTE_VERBS = [
    ("destroy", ["destructor"]),
    ("assign", ["operator=", "operator[] const"]),
    ("moved to", ["move constructor"]),
    ("moves its", ["move constructor"]),
    ("cop", ["copy constructor", "operator[] const"]),
    ("build", ["constructor", "default constructor", "length constructor"]),
]


def notes_not_borne_out(view, where):
    """Each note of the library's work in view that heads a call it does not
    speak of, or none."""
    failures = []
    allowed = None
    note = None
    for line in view.splitlines():
        if (line.startswith("      \u2190 ")
                or line.startswith(LINES_OWN_NOTES)):
            continue
        if line.startswith("        ") and note is not None:
            note += " " + line.strip()  # a long note's further line
        elif line.startswith("      "):
            note = line.strip()
        if line.startswith("      "):
            allowed = None
            if not note.startswith("inside "):
                allowed = next((glosses for verb, glosses in NOTE_VERBS
                                if verb in note), [])
            continue
        if line.startswith("    ") or line.startswith("--"):
            note = None
            continue
        match = re.match(r"\s*\d+  \S+\s+(.+?)  +(#|\[)", line)
        if note is None or allowed is None or match is None:
            continue
        if match.group(1).strip() not in allowed:
            failures.append("%s: the note \"%s\" heads a line of %s"
                            % (where, note, match.group(1).strip()))
    return failures


def gdb_threads(told):
    """The thread of each stop, numbered as the viewer numbers them: gdb's
    first thread 1, the others 2, 3, ... in the order they first stop."""
    numbers = {1: 1}
    threads = []
    for stop in told:
        thread = int(stop.partition("\t")[0])
        numbers.setdefault(thread, len(numbers) + 1)
        threads.append(numbers[thread])
    return threads


def viewer_places(view):
    """The place of each trace line, in order, as the viewer shows it, and
    the thread it names: 1 where it names none, None where it is left
    unlabelled."""
    places = []
    place = "(none)"
    for line in view.splitlines():
        if line.startswith("      "):
            continue  # what the library did, under the statement
        if line.startswith(LINES_OWN_NOTES):
            continue  # said above destructors, under their statement
        if line.startswith("    "):
            heading = line[4:]
            if heading.startswith("("):
                place = ("(after main returned)"
                         if heading.startswith("(after main")
                         else "(none)")
            else:
                place = heading.split("  ")[0]
        elif re.match(r"\s*\d+  \| ", line) or line.startswith("--"):
            continue
        elif re.match(r"\s*\d+  ", line):
            # A line that several threads could have printed is left
            # without a record, so without a statement or a thread.
            if "(thread unknown" in line:
                places.append(("(thread unknown)", None))
            else:
                # A line cut to the view's width may have lost its thread.
                named = re.search(r"\(thread (\d+)\)", line)
                places.append((place, int(named.group(1)) if named
                               else None if line.endswith("\u2026") else 1))
    return places


def gdb_places(program, source_dir):
    output = program + ".places"
    script = os.path.join(source_dir, "tests/gdb/placements.py")
    subprocess.run(["gdb", "-nx", "-batch", "-x", script, program],
                   cwd=source_dir, capture_output=True, check=True,
                   env=dict(os.environ, PLACEMENTS_OUTPUT=output))
    with open(output, encoding="utf-8") as places:
        lines = places.read().splitlines()
    prefix = source_dir.rstrip("/") + "/"
    stops = []
    for line in lines:
        thread, _, place = line.partition("\t")
        if place.startswith(prefix):
            place = place[len(prefix):]
        stops.append(thread + "\t" + place)
    return stops


def reason(viewer, function):
    """Why the viewer rightly differs from gdb here, or None."""
    if viewer == "(thread unknown)":
        return ("a line that two threads could have printed, left without "
                "a record and so without a statement")
    if function == "own function at a header's line" and viewer != "(none)":
        # g++ -O2 may give the return address in a function of the
        # program's own a row of code inlined from a library header right
        # after the call (a temporary's destructor at the end of its
        # statement); gdb names that header's line, the viewer looks up
        # the address of the call itself.
        return ("a call's return address on a row of a library header: "
                "gdb names the header, the viewer the call")
    parts = function.replace("(anonymous namespace)::", "").split("::")
    if (len(parts) > 1 and parts[-1] == parts[-2]
            and viewer.endswith(" (member of %s)" % parts[-2])):
        # clang++ gives the constructor it wrote the lines of the default
        # member initializers it runs, which gdb shows; the viewer passes
        # over what the compiler wrote, to the statement that built the
        # object.
        return ("a default member initializer: the compiler's constructor "
                "passed over")
    return None


def compare(source, compiler, level, viewer, library, flags, source_dir,
            work_dir):
    """Builds one program and compares its placements: the lines that
    differ without a reason, and the count of those that rightly differ,
    by reason."""
    name = os.path.splitext(os.path.basename(source))[0]
    program = os.path.join(work_dir, "%s_%s%s" % (name, compiler, level))
    sources = [os.path.join(source_dir, source)]
    if source == "demo/Demonstration.cpp":
        sources.append(os.path.join(source_dir, "demo/main.cpp"))
    subprocess.run([compiler, "-std=c++17", "-g", level] + flags + sources +
                   [library, "-o", program], check=True)
    view = view_of(viewer, program, source_dir)
    shown = [place for place, _ in viewer_places(view)]
    threads = [thread for _, thread in viewer_places(view)]
    told = gdb_places(program, source_dir)
    where = "%s %s %s" % (source, compiler, level)
    failures = notes_not_borne_out(view, where)
    if len(shown) != len(told):
        return 0, failures + ["%s: %d trace lines in the view, %d stops in gdb"
                              % (where, len(shown), len(told))], {}
    reasons = {}
    for number, (mine, stop) in enumerate(zip(threads, gdb_threads(told)),
                                          1):
        if mine is not None and mine != stop:
            failures.append("%s trace line %d: viewer thread %d, gdb thread %d"
                            % (where, number, mine, stop))
    for number, (mine, stop) in enumerate(zip(shown, told), 1):
        theirs, _, function = stop.partition("\t")[2].partition("|")
        if mine.split(" (member of ")[0] == theirs:
            continue
        why = reason(mine, function)
        if why is None:
            failures.append("%s trace line %d: viewer %s, gdb %s"
                            % (where, number, mine, theirs))
        else:
            reasons[why] = reasons.get(why, 0) + 1
    return len(shown), failures, reasons


def main():
    viewer, library, includes, source_dir, work_dir = sys.argv[1:6]
    missing = [tool for tool in ["gdb", "g++", "clang++"]
               if shutil.which(tool) is None]
    if missing:
        print("SKIPPED: not installed: " + " ".join(missing))
        return 0
    os.makedirs(work_dir, exist_ok=True)
    flags = ["-I" + folder for folder in includes.split(":") if folder]
    # Each program is built, viewed and run under gdb on its own: as many
    # at once as there are processors.
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        results = list(pool.map(
            lambda case: compare(*case, viewer, library, flags, source_dir,
                                 work_dir),
            [(source, compiler, level) for source in PROGRAMS
             for compiler, level in BUILDS]))
    compared = 0
    failures = 0
    reasons = {}
    for count, failed, rightly in results:
        compared += count
        failures += len(failed)
        for line in failed:
            print(line)
        for why, times in rightly.items():
            reasons[why] = reasons.get(why, 0) + times
    print("%d trace lines compared; %d differ without a reason"
          % (compared, failures))
    for why, count in sorted(reasons.items()):
        print("  %d rightly differ: %s" % (count, why))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
