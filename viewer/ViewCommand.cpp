// traced-string-view on one run: the run's model built as the output and
// the records come, each line drawn as it is complete, the rest once the
// run is over.
#include "ViewCommand.h"
#include "Messages.h"
#include "RunReading.h"
#include "model/RunBuilder.h"
#include "run/ProgramSearch.h"
#include "run/Wsl.h"
#include "statements/OwnDebugInfo.h"
#include "statements/Statements.h"
#include "text/Text.h"
#include "views/AnnotatedView.h"
#include "views/Page.h"
#include "views/TextChart.h"
#include "views/Wording.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <optional>

namespace viewer {
namespace {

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

/// Whether the run shows trace lines without statements because the
/// program \p options ran was built without debug information for its own
/// code.
bool lacksDebugInfo(const Options &options, const Model &model) {
  if (!options.locations || options.program.empty() ||
      model.counts.traceLines == 0 || !model.statements.empty()) {
    return false;
  }
  int error = 0;
  const std::string program = findProgram(options.program.front(), error);
  return !program.empty() && !describesMain(program);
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
      page.emplace(options.predict);
    }
    if (keepOf(options) != Keep::counts && !options.savedStdout.empty()) {
      reserveEventsFor(options.savedStdout, model);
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
      say(otherProcessesText(model.otherPids.size()));
    }
    if (lacksDebugInfo(options, model)) {
      say(noDebugInfoText(options.program.front()));
    }
    const std::string ended = ending ? endingText(*ending) : std::string();
    if (options.chart && builtNoString(model)) {
      std::cout << '\n' << noStringText() << '\n';
    } else if (options.chart) {
      printTextChart(std::cout, model, ended);
    }
    bool pageWritten = true;
    if (!options.htmlFile.empty()) {
      std::ofstream file(options.htmlFile, std::ios::binary);
      // Why it did not open, before writing the page (which reads source
      // files) sets errno anew.
      const int openError = file ? 0 : errno;
      page->write(file, model, titleOf(options), ended);
      file.close();
      if (!file) {
        say(cannotWriteText(options.htmlFile,
                            openError != 0 ? openError : errno));
        pageWritten = false;
      }
    }
    // Broken where it would pass the view's width: before a count in
    // brackets, or after the semicolon before the ending.
    std::cout << brokenLines("--", summaryText(model, ended), ";", "(",
                             kViewWidth)
              << std::flush;
    if (!options.htmlFile.empty() && pageWritten) {
      say(pageWrittenText(options.htmlFile, underWsl()));
    }
    if (const auto missing = missingRecords(model);
        missing && failures.empty()) {
      failures.push_back(*missing);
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

/// Shows \p read, a run read by \p showing, unless the viewer must stop;
/// the viewer's exit status.
int show(Showing &showing, RunRead read) {
  if (read.stop) {
    return *read.stop;
  }
  for (const std::string &failure : read.failures) {
    showing.failed(failure);
  }
  return showing.conclude(read.ending);
}

int runAndShow(const Options &options) {
  Showing showing(options);
  // The folder is gone once runInto() returns: an interrupt while the rest
  // is drawn ends the viewer at once.
  return show(showing, runInto(options.program, showing.run()));
}

int showSaved(const Options &options) {
  Showing showing(options);
  return show(showing, readSavedInto(options.savedStdout, options.savedRecords,
                                     showing.run()));
}

} // namespace

int viewCommand(const Options &options) {
  return options.program.empty() ? showSaved(options) : runAndShow(options);
}

} // namespace viewer
