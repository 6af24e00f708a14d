#!/usr/bin/env python3
"""Rewrites every expected file that the viewer makes, from the current
build, and the excerpts of them that the Markdown pages show.

    tools/regenerate-expected.py

Builds the default preset first. The views and charts in tests/expected/
and examples/expected/ are written anew by running traced-string-view as
their tests do; where a page quotes one of them, the old text is replaced by
the new. So is the table of every sentence the viewer says
(tests/expected/sentences.txt, written by the tests' sentences_table). The
lessons' libc++ chart is rewritten only when the clang-libcxx
preset has been built. Last, where Chromium is installed, the picture of the
demo's page is taken anew (tools/page-screenshot.sh). The programs' own
transcripts (the .gbk files) are fixed and never rewritten.
"""
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGES = ["README.md", "docs/viewer.md", "examples/README.md"]


def run(build, arguments):
    """The output of the viewer with `arguments`, or of the program that
    `arguments` names first where it starts with "@" (a program of the
    build's tests)."""
    if arguments and arguments[0].startswith("@"):
        command = [os.path.join(build, "tests", arguments[0][1:])] + arguments[1:]
    else:
        command = [os.path.join(build, "viewer", "traced-string-view")] + arguments
    result = subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE, check=True)
    return result.stdout.decode("utf-8")


def chart_part(text):
    """The part of a --chart output that the pages quote: from "Lifetimes:"
    to the line before the closing summary."""
    start = text.find("\nLifetimes:")
    end = text.rfind("\n-- ")
    return text[start + 1 : end + 1] if start >= 0 and end > start else None


def cases(build):
    """(expected file, viewer arguments) for every generated file."""
    tests = os.path.join(build, "tests")
    yield "tests/expected/sentences.txt", ["@sentences_table"]
    demo = os.path.join(build, "demo", "string_demo")
    yield "tests/expected/viewer_demo.txt", ["--no-locations", demo]
    yield "tests/expected/viewer_demo_condensed.txt", ["--no-subscripts", "--no-locations", demo]
    yield "tests/expected/viewer_mixed_output.txt", ["--no-locations", os.path.join(tests, "mixed_output")]
    yield "tests/expected/viewer_demo_chart.txt", ["--chart", "--no-locations", demo]
    yield "tests/expected/viewer_movable_moves.txt", ["--chart", "--no-locations", os.path.join(tests, "movable_moves")]
    yield "tests/expected/viewer_demo_statements.txt", ["--no-subscripts", "build/default/demo/string_demo"]
    for source in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        if source.endswith(".cpp"):
            lesson = source[:-4]
            program = os.path.join(build, "examples", lesson)
            yield f"examples/expected/{lesson}.chart.txt", ["--chart", "--no-subscripts", "--no-locations", program]
    for name, first, second in compared_pairs():
        programs = [os.path.relpath(os.path.join(build, "examples", program), ROOT) for program in (first, second)]
        yield f"examples/expected/{name}.compare.txt", ["--compare"] + programs


def compared_pairs():
    """(name, first program, second program) of each pair that
    examples/CMakeLists.txt lists in TRACED_STRING_COMPARED_PAIRS."""
    text = open(os.path.join(ROOT, "examples", "CMakeLists.txt"), encoding="utf-8").read()
    listed = re.search(r"TRACED_STRING_COMPARED_PAIRS\n(.*?)\)", text, re.S).group(1)
    return re.findall(r'"(\w+) (\w+) (\w+)"', listed)


def main():
    build = os.path.join(ROOT, "build", "default")
    subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "default"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    all_cases = list(cases(build))
    libcxx = os.path.join(ROOT, "build", "clang-libcxx")
    if os.path.exists(os.path.join(libcxx, "examples", "vector_growth")):
        program = os.path.join(libcxx, "examples", "vector_growth")
        all_cases.append(("examples/expected/vector_growth.libcxx.chart.txt",
                          ["--chart", "--no-subscripts", "--no-locations", program]))
        for name, first, second in compared_pairs():
            expected = f"examples/expected/{name}.libcxx.compare.txt"
            if os.path.exists(os.path.join(ROOT, expected)):
                programs = [os.path.relpath(os.path.join(libcxx, "examples", program), ROOT) for program in (first, second)]
                all_cases.append((expected, ["--compare"] + programs))
    else:
        print("build/clang-libcxx is not built: examples/expected/*.libcxx.* are left as they are")

    replacements = []
    for expected, arguments in all_cases:
        path = os.path.join(ROOT, expected)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        # A compare names its programs; the expected files name them as
        # the default build's, as the tests do.
        new = run(build, arguments).replace("build/clang-libcxx/", "build/default/")
        if old != new:
            with open(path, "w", encoding="utf-8") as out:
                out.write(new)
            print("rewritten:", expected)
            if old is not None:
                replacements.append((old, new))
                if chart_part(old) and chart_part(new):
                    replacements.append((chart_part(old), chart_part(new)))

    for page in PAGES:
        path = os.path.join(ROOT, page)
        text = open(path, encoding="utf-8").read()
        updated = text
        for old, new in replacements:
            updated = updated.replace("```\n" + old + "```", "```\n" + new + "```")
        if updated != text:
            with open(path, "w", encoding="utf-8") as out:
                out.write(updated)
            print("rewritten:", page)

    if shutil.which("chromium") or shutil.which("chromium-browser"):
        subprocess.run([os.path.join(ROOT, "tools", "page-screenshot.sh")], cwd=ROOT, check=True)
    else:
        print("Chromium is not installed: docs/images/demo-page.png is left as it is")
    return 0


if __name__ == "__main__":
    sys.exit(main())
