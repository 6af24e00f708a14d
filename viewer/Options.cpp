#include "Options.h"

#include "run/ArgumentVector.h"
#include "views/Wording.h"

#include <getopt.h>

#include <algorithm>
#include <iterator>

namespace viewer {

namespace {

/// What is wrong with a command line of --compare, or nothing.
std::variant<Options, std::string> compareErrors(const Options &options,
                                                 bool saved) {
  if (saved &&
      (options.secondStdout.empty() || options.secondRecords.empty())) {
    return commandLineErrorText(CommandLineError::compareNeedsSavedTwice);
  }
  if (saved && !options.program.empty()) {
    return commandLineErrorText(CommandLineError::programsOrSavedRuns);
  }
  if (!saved && options.program.size() != 2) {
    return commandLineErrorText(CommandLineError::compareNeedsTwo);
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
      return commandLineErrorText(CommandLineError::unknownOption, word);
    }
    if (code == ':') {
      return commandLineErrorText(CommandLineError::needsFileName, word);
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
        return commandLineErrorText(CommandLineError::givenTooOften, word);
      }
      file = optarg;
      if (file.empty()) {
        return commandLineErrorText(CommandLineError::needsFileName, word);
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
    return commandLineErrorText(CommandLineError::savedRunNeedsBoth);
  }
  if (options.predict && options.htmlFile.empty()) {
    return commandLineErrorText(CommandLineError::predictNeedsHtml);
  }
  if (options.predict && options.compare) {
    return commandLineErrorText(CommandLineError::predictOfOneRun);
  }
  if (options.compare) {
    return compareErrors(options, saved);
  }
  if (!options.secondStdout.empty() || !options.secondRecords.empty()) {
    return commandLineErrorText(CommandLineError::secondNeedsCompare);
  }
  if (saved && !options.program.empty()) {
    return commandLineErrorText(CommandLineError::programOrSavedRun);
  }
  if (!saved && options.program.empty()) {
    return commandLineErrorText(CommandLineError::noProgram);
  }
  return options;
}

} // namespace viewer
