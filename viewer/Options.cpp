#include "Options.h"

#include "run/ArgumentVector.h"

#include <getopt.h>

#include <algorithm>
#include <iterator>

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

/// What getopt_long returns for each option.
enum OptionCode : int {
  kHelp = 1,
  kNoSubscripts,
  kNoLocations,
  kChart,
  kPredict,
  kCompare,
  kHtml,
  kStdout,
  kRecords,
};

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"no-subscripts", no_argument, nullptr, kNoSubscripts},
    {"no-locations", no_argument, nullptr, kNoLocations},
    {"chart", no_argument, nullptr, kChart},
    {"predict", no_argument, nullptr, kPredict},
    {"compare", no_argument, nullptr, kCompare},
    {"html", required_argument, nullptr, kHtml},
    {"stdout", required_argument, nullptr, kStdout},
    {"records", required_argument, nullptr, kRecords},
    {nullptr, 0, nullptr, 0},
};

/// Whether \p word is an option's whole name: getopt_long takes an
/// abbreviation too, and "--html=FILE", which the command line does not.
bool isWholeName(const std::string &word) {
  return std::any_of(std::begin(kOptions), std::end(kOptions) - 1,
                     [&](const option &known) {
                       return word == std::string("--") + known.name;
                     });
}

/// Where \p code's file name goes: --stdout and --records the first run's,
/// then the second's.
std::string &fileFor(Options &options, int code) {
  if (code == kHtml) {
    return options.htmlFile;
  }
  if (code == kStdout) {
    return options.savedStdout.empty() ? options.savedStdout
                                       : options.secondStdout;
  }
  return options.savedRecords.empty() ? options.savedRecords
                                      : options.secondRecords;
}

} // namespace

std::variant<Options, std::string>
parseOptions(const std::vector<std::string> &arguments) {
  // getopt_long reads a C argument vector, whose first word is the
  // program's name. It reads one word a call, as there are no short
  // options, and stops at the first that is not an option (PROGRAM), or
  // after "--".
  std::vector<std::string> words = {"traced-string-view"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char *> argv = pointersTo(words);
  optind = 0; // read afresh
  opterr = 0; // the errors are told below
  Options options;
  for (;;) {
    const auto at = static_cast<std::size_t>(std::max(optind, 1));
    const std::string word = at < words.size() ? words[at] : "";
    const int code = getopt_long(static_cast<int>(words.size()), argv.data(),
                                 "+:", kOptions, nullptr);
    if (code == -1) {
      break;
    }
    if (code == '?' || !isWholeName(word)) {
      return "unknown option " + word;
    }
    if (code == ':') {
      return word + " needs a file name";
    }
    switch (code) {
    case kHelp:
      options.help = true;
      break;
    case kNoSubscripts:
      options.subscripts = false;
      break;
    case kNoLocations:
      options.locations = false;
      break;
    case kChart:
      options.chart = true;
      break;
    case kPredict:
      options.predict = true;
      break;
    case kCompare:
      options.compare = true;
      break;
    default: {
      std::string &file = fileFor(options, code);
      if (code != kHtml && !file.empty()) {
        return word + " is given too often";
      }
      file = optarg;
      if (file.empty()) {
        return word + " needs a file name";
      }
    }
    }
  }
  options.program.assign(arguments.begin() + (optind - 1), arguments.end());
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
