// traced-string-view: runs a program that uses String with run records on,
// and shows which String each trace line is about. `--help` tells how.
#include "FilePieces.h"
#include "Messages.h"
#include "Options.h"
#include "model/RunBuilder.h"
#include "records/MappedPieces.h"
#include "run/Process.h"
#include "run/Signals.h"
#include "run/TemporaryDirectory.h"
#include "statements/Statements.h"
#include "views/AnnotatedView.h"
#include "views/Page.h"
#include "views/TextChart.h"
#include "views/Wording.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace {

using namespace viewer;

constexpr int kUsageError = 2;
constexpr int kOwnFailure = 125;
constexpr int kCannotRun = 126; // found, but not allowed to run
constexpr int kNotFound = 127;
constexpr int kSignalled = 128; // + the signal's number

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

/// What the model must keep for the views \p options ask for: the chart
/// draws its rows, while the annotated view and the page take each event
/// as it comes.
Keep keepOf(const Options &options) {
  return options.chart ? kTextChartNeeds : Keep::counts;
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
              if (page) {
                page->add(run, event);
              }
            },
            options.locations ? &statements : nullptr, keepOf(options)) {
    if (!options.htmlFile.empty()) {
      page.emplace();
    }
  }

  RunBuilder &run() { return builder; }

  /// Says that the viewer failed to read part of the run: what was read is
  /// still shown, and the viewer's exit status says it failed.
  void failed(const std::string &why) { failures.push_back(why); }

  /// Draws the rest, once run().finish() has read the whole run; the
  /// viewer's exit status.
  int conclude(const std::optional<Ending> &ending) {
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
      std::ofstream file(options.htmlFile, std::ios::binary);
      page->write(file, model, titleOf(options), endingText);
      file.close();
      if (!file) {
        say("cannot write " + options.htmlFile + ": " + std::strerror(errno));
        pageWritten = false;
      }
    }
    std::cout << "-- " << countsText(model)
              << (ending ? "; " + endingText : std::string()) << '\n'
              << std::flush;
    if (model.counts.traceLines > 0 && model.records.size() == 0 &&
        failures.empty()) {
      failures.push_back(
          "the program wrote no run records, so no line could be matched "
          "with its String (its own output may say why)");
    }
    for (const std::string &failure : failures) {
      say(failure);
    }
    if (!pageWritten || !failures.empty()) {
      return kOwnFailure;
    }
    return ending ? ending->shellStatus() : 0;
  }

private:
  const Options &options;
  Model model;
  DebugInfoStatements statements;
  AnnotatedView view;
  std::optional<Page> page; ///< with --html
  RunBuilder builder;
  std::vector<std::string> failures;
};

/// The most records read ahead of the output that shows them: the rest
/// wait in the file until a trace line or the run's end needs them.
constexpr std::size_t kRecordsAhead = 65536;

/// Makes \p file the source of \p builder's records.
template <typename Pieces>
void readRecordsFrom(Pieces &file, RunBuilder &builder) {
  builder.setRecordSource([&file, &builder] {
    const std::string_view piece = file.next();
    builder.addRecords(piece);
    return !piece.empty();
  });
}

/// Reads records from \p file while fewer than kRecordsAhead wait.
template <typename Pieces> void readAhead(Pieces &file, RunBuilder &builder) {
  while (builder.recordsHeld() < kRecordsAhead) {
    const std::string_view piece = file.next();
    if (piece.empty()) {
      return;
    }
    builder.addRecords(piece);
  }
}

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
    MappedPieces records(recordsFile);
    readRecordsFrom(records, showing.run());
    // Each piece of output is shown as it comes, with the records written
    // before it: a record always precedes its trace line.
    const Started started =
        runProgram(options.program, {{"TRACED_STRING_EVENTS", recordsFile}},
                   [&](std::string_view piece) {
                     readAhead(records, showing.run());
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
    // The rest of the records are read before the folder goes.
    records.ended();
    showing.run().finish();
    if (records.error() != 0) {
      showing.failed("cannot read the run records: " +
                     std::string(std::strerror(records.error())));
    }
  }
  // The folder is gone: an interrupt while the rest is drawn ends the
  // viewer at once.
  return showing.conclude(ending);
}

int showSaved(const Options &options) {
  FilePieces output(options.savedStdout, false);
  FilePieces records(options.savedRecords, false);
  const std::array<FilePieces *, 2> files = {&output, &records};
  const auto *unreadable =
      std::find_if(files.begin(), files.end(),
                   [](FilePieces *file) { return !file->open(); });
  if (unreadable != files.end()) {
    say("cannot read " + (*unreadable)->name() + ": " +
        std::strerror((*unreadable)->error()));
    return kOwnFailure;
  }
  // Both files are read a piece at a time, the records ahead of the output
  // they explain (every record comes before its trace line), so that a run
  // of any length is shown holding only the records not yet shown.
  Showing showing(options);
  readRecordsFrom(records, showing.run());
  for (std::string_view piece = output.next(); !piece.empty();
       piece = output.next()) {
    readAhead(records, showing.run());
    showing.run().addOutput(piece);
  }
  showing.run().finish();
  for (const FilePieces *file : {&output, &records}) {
    if (file->error() != 0) {
      showing.failed("cannot read " + file->name() + ": " +
                     std::strerror(file->error()));
    }
  }
  return showing.conclude(std::nullopt);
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
