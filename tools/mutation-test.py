#!/usr/bin/env python3
"""Measures how many deliberate faults the fast tests catch.

    tools/mutation-test.py [--list FILE] [--only TEXT] [--jobs N]
    tools/mutation-test.py --check [--list FILE]

Each fault in the list (tools/mutations.txt by default) changes one line of
one source file. For each, in turn, the file is changed, the build in
build/mutation (the default preset's configuration) is brought up to date,
and the fast tests run, stopping at the first failure; then the file is put
back. A fault is caught when a test fails, and not counted when the change
does not build (the compiler caught it). The script prints a line for each
fault and, last, the share caught:

    caught 57 of 60 faults that build (95%); 2 did not build; 0 stale; 1260 s

A fault whose line no longer occurs exactly once in its file is stale: it
is reported as such and not tried. --check only looks for stale faults,
without building: it names each and fails if there is one (a fast test runs
it, so that a change to a line the list names updates the list too).

--only runs the faults whose file or lines hold TEXT. The tree must have no
uncommitted change to a file in the list: each file is restored from its
text as read, but a change in the middle of a run would be lost.

The list's format: a line "@ PATH" names the file for the faults below it;
each fault is a line "- TEXT", which must occur exactly once in the file,
and the line "+ TEXT" that replaces it; a line "# ..." before a fault says
what it breaks; blank lines separate faults.
"""
import argparse
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "mutation")


class Fault:
    def __init__(self, path, old, new, why):
        self.path, self.old, self.new, self.why = path, old, new, why

    def name(self):
        return f"{self.path}: {self.old.strip()} -> {self.new.strip()}"


def read_list(path):
    faults = []
    current = None
    why = ""
    old = None
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\n")
            if line.startswith("@ "):
                current = line[2:].strip()
            elif line.startswith("# "):
                why = line[2:]
            elif line.startswith("- "):
                old = line[2:]
            elif line.startswith("+ "):
                if current is None or old is None:
                    sys.exit(f"{path}:{number}: a '+' line needs '@ FILE' and '- TEXT' before it")
                faults.append(Fault(current, old, line[2:], why))
                old, why = None, ""
            elif line.strip():
                sys.exit(f"{path}:{number}: not a line of the list: {line}")
    return faults


def run(command, **options):
    return subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, **options)


def configure():
    result = run(["cmake", "--preset", "default", "-B", BUILD])
    if result.returncode != 0:
        sys.exit(result.stdout)


def build(jobs):
    return run(["cmake", "--build", BUILD, "-j", str(jobs)]).returncode == 0


def tests_pass(jobs):
    result = run(["ctest", "--test-dir", BUILD, "-LE", "slow", "--stop-on-failure",
                  "-j", str(jobs), "--timeout", "120"])
    return result.returncode == 0


def staleness(fault):
    """Why the fault no longer applies to its file, or None."""
    try:
        with open(os.path.join(ROOT, fault.path), encoding="utf-8") as source:
            count = source.read().count(fault.old)
    except OSError as error:
        return f"cannot read {fault.path}: {error.strerror}"
    return None if count == 1 else f"its line occurs {count} times in {fault.path}, not once"


def check(faults):
    """Names each stale fault; 1 if there is one."""
    stale = [(fault, staleness(fault)) for fault in faults]
    stale = [(fault, why) for fault, why in stale if why]
    for fault, why in stale:
        print(f"stale fault ({fault.why or 'no description'}): {why}:\n  - {fault.old}")
    print(f"{len(stale)} of {len(faults)} faults are stale" if stale
          else f"all {len(faults)} faults match their files")
    return 1 if stale else 0


def try_fault(fault, jobs):
    """'caught', 'missed', 'no build' or 'stale'."""
    if staleness(fault):
        return "stale"
    path = os.path.join(ROOT, fault.path)
    with open(path, encoding="utf-8") as source:
        original = source.read()
    try:
        with open(path, "w", encoding="utf-8") as source:
            source.write(original.replace(fault.old, fault.new))
        if not build(jobs):
            return "no build"
        return "missed" if tests_pass(jobs) else "caught"
    finally:
        with open(path, "w", encoding="utf-8") as source:
            source.write(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--list", default=os.path.join(ROOT, "tools", "mutations.txt"))
    parser.add_argument("--only", default="")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--check", action="store_true",
                        help="only name the faults that no longer match their files")
    options = parser.parse_args()

    faults = [f for f in read_list(options.list)
              if options.only in f.path or options.only in f.old or options.only in f.new]
    if options.check:
        return check(faults)
    configure()
    if not build(options.jobs) or not tests_pass(options.jobs):
        sys.exit("the fast tests must pass before any fault is tried")
    results = {"caught": 0, "missed": 0, "no build": 0, "stale": 0}
    started = time.monotonic()
    for k, fault in enumerate(faults, 1):
        outcome = try_fault(fault, options.jobs)
        results[outcome] += 1
        print(f"[{k}/{len(faults)}] {outcome:8}  {fault.name()}" +
              (f"  ({fault.why})" if outcome in ("missed", "stale") and fault.why else ""),
              flush=True)
    # The build is left as the unchanged sources make it.
    build(options.jobs)
    built = results["caught"] + results["missed"]
    share = 100 * results["caught"] / built if built else 0
    print(f"caught {results['caught']} of {built} faults that build ({share:.0f}%); "
          f"{results['no build']} did not build; {results['stale']} stale; "
          f"{time.monotonic() - started:.0f} s")
    return 1 if results["stale"] else 0


if __name__ == "__main__":
    sys.exit(main())
