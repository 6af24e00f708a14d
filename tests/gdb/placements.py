# Run inside gdb (gdb -batch -x placements.py PROGRAM): stops at each member
# of String and MovableString that writes a trace line and writes, for each,
# the statement of the program's own code that gdb's backtrace gives: the
# innermost frame, inlined ones included, that is neither a member of one of
# them, nor in a file
# under /usr, nor a member the compiler wrote. What the compiler wrote is
# told here from the source text and the names gdb gives, not from the
# debug information's attributes that the viewer reads, so that the two
# ways are independent. One line per stop, in the order of the trace: gdb's
# number for the stopped thread, a tab, and "file:line|function", "(after
# main returned)", "(none)", or, where no frame qualifies but a function of
# the program's own was given a line of a file under /usr, "(none)|own
# function at a header's line".
import os
import re

import gdb

OUTPUT = os.environ["PLACEMENTS_OUTPUT"]
MEMBERS = ["String::String", "String::~String", "String::operator=",
           "String::operator+", "String::operator[]",
           "MovableString::MovableString", "MovableString::~MovableString",
           "MovableString::operator=", "MovableString::operator+",
           "MovableString::operator[]"]
# The traced classes' own members, which the program's code calls.
TRACED = ("String::", "MovableString::")


def source_line(path, number):
    try:
        with open(path, encoding="utf-8", errors="replace") as source:
            for index, text in enumerate(source, 1):
                if index == number:
                    return text
    except OSError:
        pass
    return ""


def compiler_wrote(name, text):
    """Whether the frame of NAME, at a line holding TEXT, is a member the
    compiler wrote: a lambda's copy or destructor, a special member placed
    at its class's head, or one declared = default."""
    name = name.replace("(anonymous namespace)::", "")
    parts = name.split("(")[0].split("::")
    closure = len(parts) > 1 and (parts[-2].startswith("$_")
                                  or "lambda" in parts[-2])
    if (closure or "lambda" in name) and "operator()" not in name:
        return True
    special = len(parts) > 1 and parts[-1] in (parts[-2], "~" + parts[-2],
                                               "operator=")
    head = re.match(r"\s*(struct|class)\s", text) is not None
    defaulted = "=default" in text.replace(" ", "")
    return special and (head or defaulted)


def is_own_function(frame, name):
    """Whether FRAME, not inlined, is a function of the program's own: in
    its own code's symbol table, outside the standard library."""
    return (frame.type() == gdb.NORMAL_FRAME and name != ""
            and not name.startswith(("std::", "__gnu_cxx::", "__") + TRACED)
            and frame.function() is not None
            and not frame.function().symtab.fullname().startswith("/usr/"))


def placement(main_seen):
    frame = gdb.newest_frame()
    saw_main = False
    found = None
    at_header = False
    while frame is not None:
        name = frame.name() or ""
        saw_main = saw_main or name == "main"
        sal = frame.find_sal()
        path = sal.symtab.fullname() if sal.symtab is not None else ""
        if (found is None and not name.startswith(TRACED)
                and os.path.isfile(path) and not path.startswith("/usr/")
                and sal.line > 0
                and not compiler_wrote(name, source_line(path, sal.line))):
            found = "%s:%d|%s" % (path, sal.line, name)
        elif path.startswith("/usr/") and is_own_function(frame, name):
            at_header = True
        frame = frame.older()
    if found is not None:
        return found, saw_main
    # Only the first thread returns from main; another's stack never
    # holds it.
    if main_seen and not saw_main and gdb.selected_thread().num == 1:
        return "(after main returned)", saw_main
    return "(none)|own function at a header's line" if at_header else "(none)", \
        saw_main


def main():
    gdb.execute("set pagination off")
    gdb.execute("set confirm off")
    gdb.execute("set breakpoint pending on")
    for member in MEMBERS:
        gdb.Breakpoint(member, internal=True)
    main_seen = False
    with open(OUTPUT, "w", encoding="utf-8") as out:
        gdb.execute("run > /dev/null 2>&1", to_string=True)
        while gdb.selected_inferior().pid != 0:
            place, in_main = placement(main_seen)
            main_seen = main_seen or in_main
            out.write("%d\t%s\n" % (gdb.selected_thread().num, place))
            gdb.execute("continue", to_string=True)


main()
