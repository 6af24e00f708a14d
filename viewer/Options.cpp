#include "Options.h"

namespace viewer {

const char *const kUsage =
    R"(usage: traced-string-view [options] PROGRAM [ARGS...]
       traced-string-view [options] --stdout FILE --records FILE
       traced-string-view [options] --compare PROGRAM_A PROGRAM_B
       traced-string-view [options] --compare --stdout FILE --records FILE
                                              --stdout FILE --records FILE

Runs PROGRAM with String's run records on and shows its output as it
comes: the program's own text as UTF-8, and each trace line on a line of
its own, in UTF-8, with an English gloss and the String it is about
(#2 "bbb"), under the statement of the program's own code that caused it
(which needs -g).

PROGRAM runs on a terminal of its own, so that it buffers its output as in
a terminal window: a line it ended before a crash is shown. Its standard
output and error both show, in order, and it reads the viewer's standard
input. A name without a slash is looked up in PATH, then in the current
folder; a script without #! is run by /bin/sh.

options:
  --no-subscripts   leave out the operator[] lines
  --no-locations    leave out the statements
  --chart           after the output, draw the lifetimes of the Strings
  --html FILE       also write the lifetimes as a web page to FILE
  --predict         with --html, for one run: the page opens in predict
                    mode, asking at each statement how many Strings it
                    builds, copies, assigns and destroys before it shows
                    them (every such page has the switch)
  --stdout FILE     show a saved run instead: its standard output
  --records FILE      and the records it wrote to TRACED_STRING_EVENTS
  --compare         run two programs (or read two saved runs: --stdout and
                    --records twice) and show their Strings side by side,
                    statement by statement: - the first's alone, + the
                    second's
  --help            show this text

Exit status: the program's own, or 128 + N if signal N killed it; 0 for a
saved run, and for two runs compared; 2 for a wrong command line; 125 if
the viewer itself failed (a page it cannot write, say); 126 if PROGRAM was
found but cannot be run (permission denied, say); 127 if there is no such
PROGRAM. SIGINT,
SIGTERM, SIGHUP and SIGQUIT sent to the viewer go to PROGRAM's process
group; the viewer waits for it to end, removes its files and exits 128 + N.
If the viewer's output is a pipe that closes, PROGRAM gets SIGHUP and the
viewer exits 141 (128 + SIGPIPE).
)";

namespace {

/// What is wrong with a command line of --compare, or nothing.
std::variant<Options, std::string> compareErrors(const Options &options,
                                                 bool saved) {
  if (saved &&
      (options.secondStdout.empty() || options.secondRecords.empty())) {
    return "--compare needs --stdout and --records twice";
  }
  if (saved && !options.program.empty()) {
    return "give either two programs or two saved runs, not both";
  }
  if (!saved && options.program.size() != 2) {
    return "--compare needs two programs";
  }
  return options;
}

} // namespace

std::variant<Options, std::string>
parseOptions(const std::vector<std::string> &arguments) {
  Options options;
  std::size_t i = 0;
  // The value of the option at i, which must have one.
  const auto valueOf = [&](std::string &value) -> bool {
    if (i + 1 >= arguments.size()) {
      return false;
    }
    value = arguments[++i];
    return true;
  };
  for (; i < arguments.size(); ++i) {
    const std::string &argument = arguments[i];
    if (argument == "--") {
      ++i;
      break;
    }
    if (argument.size() < 2 || argument[0] != '-') {
      break; // PROGRAM
    }
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--no-subscripts") {
      options.subscripts = false;
    } else if (argument == "--no-locations") {
      options.locations = false;
    } else if (argument == "--chart") {
      options.chart = true;
    } else if (argument == "--predict") {
      options.predict = true;
    } else if (argument == "--compare") {
      options.compare = true;
    } else if (argument == "--html" || argument == "--stdout" ||
               argument == "--records") {
      std::string &value =
          argument == "--html" ? options.htmlFile
          : argument == "--stdout"
              ? (options.savedStdout.empty() ? options.savedStdout
                                             : options.secondStdout)
          : options.savedRecords.empty() ? options.savedRecords
                                         : options.secondRecords;
      if (argument != "--html" && !value.empty()) {
        return argument + " is given too often";
      }
      if (!valueOf(value) || value.empty()) {
        return argument + " needs a file name";
      }
    } else {
      return "unknown option " + argument;
    }
  }
  options.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                         arguments.end());
  if (options.help) {
    return options;
  }
  const bool saved =
      !options.savedStdout.empty() || !options.savedRecords.empty();
  if (saved && (options.savedStdout.empty() || options.savedRecords.empty())) {
    return "a saved run needs both --stdout and --records";
  }
  if (options.predict && options.htmlFile.empty()) {
    return "--predict needs --html FILE";
  }
  if (options.predict && options.compare) {
    return "--predict is for the page of one run, not of two compared";
  }
  if (options.compare) {
    return compareErrors(options, saved);
  }
  if (!options.secondStdout.empty() || !options.secondRecords.empty()) {
    return "a second saved run needs --compare";
  }
  if (saved && !options.program.empty()) {
    return "give either PROGRAM or a saved run, not both";
  }
  if (!saved && options.program.empty()) {
    return "no PROGRAM given";
  }
  return options;
}

} // namespace viewer
