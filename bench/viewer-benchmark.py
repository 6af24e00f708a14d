#!/usr/bin/env python3
"""Times traced-string-view on large saved runs, to show how its cost grows.

For each size N (10^5 records; also 10^6 with --large) it makes a saved run
once with copy_loop, in BUILD/bench-runs/N/, then runs the viewer on it in
four ways, each --repeat times, and reports the median wall-clock time,
processor time (user + system) and peak resident memory of each: plain
without statements, plain with them, with the text chart, and writing the
page. Then --compare, on that run and a second one like it (in
BUILD/bench-runs/N/second/), with the statements and without, and the
ratio of each to viewing the one run the same way. Beside them, as the
yardstick, a Python loop that does nothing but parse each line of the
records file with json.loads, and how many times its processor time the
view with statements takes. Last, the page's size
and the time headless Chromium takes to load it (once, bounded by 300 s).

    bench/viewer-benchmark.py [--large] [--repeat N] [--no-browser] [--build DIR]

Build the gcc-O2 preset first:

    cmake --preset gcc-O2 && cmake --build build/gcc-O2
    bench/viewer-benchmark.py
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

BROWSER_SECONDS = 300

# Parses each line of the records file and keeps nothing: the least any
# reader of the records must do.
JSON_ONLY = """
import json, sys
with open(sys.argv[1], "rb") as records:
    for line in records:
        json.loads(line)
"""


def parse_arguments():
    parser = argparse.ArgumentParser(
        description="Times traced-string-view on large saved runs.")
    parser.add_argument("--large", action="store_true",
                        help="also 10^6 records (slow: many minutes)")
    parser.add_argument("--repeat", type=int, default=3,
                        help="runs of each measurement, of which the median "
                        "is shown (default 3)")
    parser.add_argument("--no-browser", action="store_true",
                        help="do not load the page in headless Chromium")
    parser.add_argument("--build", type=Path,
                        default=Path(__file__).resolve().parent.parent /
                        "build" / "gcc-O2",
                        help="the build folder (default build/gcc-O2)")
    arguments = parser.parse_args()
    if arguments.repeat < 1:
        parser.error("--repeat must be at least 1")
    return arguments


def measure(command):
    """Runs command, its output discarded, and returns its wall-clock
    seconds, processor seconds and peak resident memory in KiB, as the
    kernel reports them when the process is reaped (what GNU time shows)."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"viewer-benchmark: {command[0]} ended with status "
                 f"{process.returncode}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def median_of(command, repeat):
    """The median of each of measure's figures over repeat runs."""
    runs = [measure(command) for _ in range(repeat)]
    return tuple(statistics.median(figure) for figure in zip(*runs))


def make_run(copy_loop, folder, size):
    """Writes copy_loop's output and records for about size trace lines
    into folder, and returns the two files and the number of records."""
    folder.mkdir(parents=True, exist_ok=True)
    stdout = folder / "run.out"
    records = folder / "run.jsonl"
    records.unlink(missing_ok=True)  # the library appends
    with open(stdout, "wb") as output:
        subprocess.run([str(copy_loop), str(size)], stdout=output, check=True,
                       env=dict(os.environ, TRACED_STRING_EVENTS=str(records)))
    with open(records, "rb") as lines:
        count = sum(1 for line in lines if not line.startswith(b'{"kind"'))
    return stdout, records, count


def browser_load(page):
    """How long headless Chromium takes to load page and give its document,
    as text for the table."""
    browser = shutil.which("chromium")
    if browser is None:
        return "not measured: chromium is not installed"
    profile = tempfile.mkdtemp(prefix="viewer-benchmark-chromium-")
    try:
        start = time.monotonic()
        status = subprocess.run(
            ["timeout", str(BROWSER_SECONDS), browser, "--headless",
             # Chromium starts as root only outside its sandbox.
             *(["--no-sandbox"] if os.geteuid() == 0 else []),
             "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync",
             f"--user-data-dir={profile}", "--dump-dom",
             page.resolve().as_uri()],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            check=False).returncode
        seconds = time.monotonic() - start
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if status == 124:
        return f"did not load within {BROWSER_SECONDS} s"
    if status != 0:
        return f"failed with status {status}"
    return f"{seconds:.0f} s"


def benchmark(arguments, viewer, copy_loop, size):
    """Measures one size and prints its rows of the table."""
    folder = arguments.build / "bench-runs" / str(size)
    stdout, records, count = make_run(copy_loop, folder, size)
    page = folder / "page.html"
    saved = ["--stdout", str(stdout), "--records", str(records)]
    ways = [
        ("view --no-locations", [viewer, "--no-locations"] + saved),
        ("view (statements)", [viewer] + saved),
        ("view --chart", [viewer, "--chart"] + saved),
        ("view --html page.html", [viewer, "--html", str(page)] + saved),
        ("json.loads each record", [sys.executable, "-c", JSON_ONLY,
                                    str(records)]),
    ]
    print(f"{count} records ({records.stat().st_size:,} bytes), "
          f"median of {arguments.repeat}:", flush=True)
    medians = {}
    for name, command in ways:
        wall, processor, memory = median_of(command, arguments.repeat)
        medians[name] = (wall, processor, memory)
        print(f"  {name:<24} {wall:8.2f} s wall {processor:8.2f} s cpu "
              f"{memory / 1024:8.0f} MiB peak", flush=True)
    ratio = (medians["view (statements)"][1] /
             medians["json.loads each record"][1])
    print(f"  the view with statements takes {ratio:.2f} times the processor "
          "time of json.loads", flush=True)
    second_out, second_records, _ = make_run(copy_loop, folder / "second", size)
    pair = ["--compare"] + saved + ["--stdout", str(second_out),
                                    "--records", str(second_records)]
    for name, command, one in [
            ("compare --no-locations", [viewer, "--no-locations"] + pair,
             medians["view --no-locations"]),
            ("compare (statements)", [viewer] + pair,
             medians["view (statements)"])]:
        wall, processor, memory = median_of(command, arguments.repeat)
        print(f"  {name:<24} {wall:8.2f} s wall {processor:8.2f} s cpu "
              f"{memory / 1024:8.0f} MiB peak; "
              f"{wall / one[0]:.2f} and {processor / one[1]:.2f} times the "
              "one run's wall-clock and processor time",
              flush=True)
    print(f"  page: {page.stat().st_size:,} bytes", flush=True)
    if not arguments.no_browser:
        print(f"  headless Chromium loads it: {browser_load(page)}",
              flush=True)


def main():
    arguments = parse_arguments()
    viewer = arguments.build / "viewer" / "traced-string-view"
    copy_loop = arguments.build / "bench" / "copy_loop"
    for program in (viewer, copy_loop):
        if not os.access(program, os.X_OK):
            sys.exit(f"viewer-benchmark: {program} is missing; build it with "
                     "cmake --preset gcc-O2 && cmake --build build/gcc-O2")
    sizes = [10**5] + ([10**6] if arguments.large else [])
    for size in sizes:
        benchmark(arguments, str(viewer), copy_loop, size)


if __name__ == "__main__":
    main()
