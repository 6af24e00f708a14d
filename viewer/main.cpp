// traced-string-view: runs a program that uses String with run records on,
// and shows which String each trace line is about. `--help` tells how.
#include "Messages.h"
#include "Options.h"
#include "model/Model.h"
#include "run/Process.h"
#include "run/Signals.h"
#include "run/TemporaryDirectory.h"
#include "statements/Statements.h"
#include "views/AnnotatedView.h"
#include "views/HtmlChart.h"
#include "views/TextChart.h"
#include "views/Wording.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace viewer;

constexpr int kUsageError = 2;
constexpr int kOwnFailure = 125;
constexpr int kCannotRun = 126; // found, but not allowed to run
constexpr int kNotFound = 127;
constexpr int kSignalled = 128; // + the signal's number

/// Opens a saved file for reading; false, with errno set, if it cannot be
/// read (a folder cannot).
bool openSaved(const std::string &path, std::ifstream &in) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  in.open(path, std::ios::binary);
  return static_cast<bool>(in);
}

/// The next piece of \p in, at most \p buffer's size; empty at its end.
std::string_view nextPiece(std::ifstream &in, std::vector<char> &buffer) {
  in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  return {buffer.data(),
          static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0))};
}

std::string currentDirectory() {
  std::string buffer(4096, '\0');
  return getcwd(buffer.data(), buffer.size()) != nullptr ? buffer.c_str()
                                                         : std::string();
}

/// The run's name on the page: the program's command line, or the saved
/// output's file.
std::string titleOf(const Options &options) {
  if (options.program.empty()) {
    return options.savedStdout;
  }
  std::string title;
  for (const std::string &argument : options.program) {
    title += (title.empty() ? "" : " ") + argument;
  }
  return title;
}

/// What the model must keep for the views \p options ask for.
RunBuilder::Keep keepOf(const Options &options) {
  if (!options.htmlFile.empty()) {
    return RunBuilder::Keep::all;
  }
  return options.chart ? RunBuilder::Keep::chartRows : RunBuilder::Keep::counts;
}

/// A run as it is shown: its model, built as the output and the records
/// come, and its annotated view, drawn a line at a time; the charts and
/// the summary once it is over.
class Showing {
public:
  explicit Showing(const Options &shown)
      : options(shown), statements(currentDirectory()),
        view(std::cout, {options.subscripts, options.locations}),
        builder(
            model,
            [this](const Model &run, const Event &event) {
              view.write(run, event);
            },
            options.locations ? &statements : nullptr, keepOf(options)) {}

  RunBuilder &run() { return builder; }

  /// Finishes the run and draws the rest; the viewer's exit status.
  int finish(const std::optional<Ending> &ending) {
    builder.finish();
    for (const std::string &problem : model.problems) {
      say(problem);
    }
    if (!model.otherPids.empty()) {
      say(std::to_string(model.otherPids.size()) +
          " other process(es) wrote records: their lines are marked with "
          "their pid, and the charts show the first process's Strings only");
    }
    const std::string endingText = ending ? ending->describe() : std::string();
    if (options.chart) {
      printTextChart(std::cout, model, endingText);
    }
    bool pageWritten = true;
    if (!options.htmlFile.empty()) {
      std::ofstream page(options.htmlFile, std::ios::binary);
      writeHtmlChart(page, model, titleOf(options), endingText);
      page.close();
      if (!page) {
        say("cannot write " + options.htmlFile + ": " + std::strerror(errno));
        pageWritten = false;
      }
    }
    std::cout << "-- " << countsText(model)
              << (ending ? "; " + endingText : std::string()) << '\n'
              << std::flush;
    if (!pageWritten) {
      return kOwnFailure;
    }
    return ending ? ending->shellStatus() : 0;
  }

private:
  const Options &options;
  Model model;
  DebugInfoStatements statements;
  AnnotatedView view;
  RunBuilder builder;
};

/// Reads what a file has gained since the last call: the records a running
/// program appends.
class GrowingFile {
public:
  explicit GrowingFile(std::string file) : path(std::move(file)) {}
  ~GrowingFile() {
    if (fd >= 0) {
      close(fd);
    }
  }
  GrowingFile(const GrowingFile &) = delete;
  GrowingFile &operator=(const GrowingFile &) = delete;

  /// What was appended since; empty while the file does not exist.
  std::string added() {
    if (fd < 0) {
      fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); // NOLINT(*-vararg)
    }
    std::string text;
    std::array<char, 65536> buffer{};
    while (fd >= 0) {
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text;
  }

private:
  std::string path;
  int fd = -1;
};

int runAndShow(const Options &options) {
  Showing showing(options);
  std::optional<Ending> ending;
  {
    // From here until the folder is gone, the ending signals go to the
    // program, and end the viewer only once the folder is removed.
    const CaughtSignals signals;
    const TemporaryDirectory directory;
    if (!directory.made()) {
      say(std::string("cannot make a temporary directory: ") +
          std::strerror(errno));
      return kOwnFailure;
    }
    const std::string recordsFile = directory.file("records.jsonl");
    GrowingFile records(recordsFile);
    // Each piece of output is shown as it comes, with the records written
    // before it: a record always precedes its trace line.
    const Started started =
        runProgram(options.program, {{"TRACED_STRING_EVENTS", recordsFile}},
                   [&](std::string_view piece) {
                     showing.run().addRecords(records.added());
                     showing.run().addOutput(piece);
                     if (piece.empty()) {
                       std::cout.flush(); // the program paused: show what came
                     }
                   });
    if (!started.ran) {
      say("cannot run " + options.program.front() + ": " +
          std::strerror(started.error));
      return started.error == ENOENT ? kNotFound : kCannotRun;
    }
    if (const int signal = CaughtSignals::firstEnding(); signal != 0) {
      return kSignalled + signal;
    }
    if (started.interruption != 0) {
      return kSignalled + started.interruption;
    }
    if (!started.ending) {
      say("cannot wait for " + options.program.front() + ": " +
          std::strerror(started.error));
      return kOwnFailure;
    }
    ending = started.ending;
    showing.run().addRecords(records.added());
  }
  // The folder is gone: an interrupt while the rest is drawn ends the
  // viewer at once.
  return showing.finish(ending);
}

int showSaved(const Options &options) {
  std::ifstream output;
  std::ifstream records;
  for (const auto &[path, in] :
       {std::pair<const std::string &, std::ifstream &>{options.savedStdout,
                                                        output},
        {options.savedRecords, records}}) {
    if (!openSaved(path, in)) {
      say("cannot read " + path + ": " + std::strerror(errno));
      return kOwnFailure;
    }
  }
  // Both files are read a piece at a time, the records ahead of the output
  // they explain (every record comes before its trace line), so that a run
  // of any length is shown holding only the records not yet shown.
  Showing showing(options);
  constexpr std::size_t kRecordsAhead = 65536;
  std::vector<char> buffer(65536);
  bool recordsLeft = true;
  for (;;) {
    while (recordsLeft && showing.run().recordsHeld() < kRecordsAhead) {
      const std::string_view piece = nextPiece(records, buffer);
      recordsLeft = !piece.empty();
      showing.run().addRecords(piece);
    }
    const std::string_view piece = nextPiece(output, buffer);
    if (piece.empty()) {
      break;
    }
    showing.run().addOutput(piece);
  }
  while (recordsLeft) {
    const std::string_view piece = nextPiece(records, buffer);
    recordsLeft = !piece.empty();
    showing.run().addRecords(piece);
  }
  return showing.finish(std::nullopt);
}

} // namespace

int main(int argc, char **argv) try {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto parsed = parseOptions(arguments);
  if (const auto *error = std::get_if<std::string>(&parsed)) {
    say(*error + " (see --help)");
    return kUsageError;
  }
  const auto &options = std::get<Options>(parsed);
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  setProcessSignals();
  const int status =
      options.program.empty() ? showSaved(options) : runAndShow(options);
  // A failed write to a reader that left (`| head -1`) is told as a shell
  // tells SIGPIPE.
  return !std::cout && outputClosed() ? kSignalled + SIGPIPE : status;
} catch (const std::exception &error) {
  say(error.what());
  return kOwnFailure;
}
