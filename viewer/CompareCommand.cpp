/*
 * Reads two runs in turn, each through its own chain: the builder makes events, the folder makes
 * rows of them, and each row goes to both a list and a log. Once both runs are in, they are
 * compared, printed and, if asked, written as a web page. Messages come last; a failure or an
 * unwritable page sets the exit status to kOwnFailure.
 */
#include "CompareCommand.h"

#include "Messages.h"
#include "RunReading.h"
#include "compare/Comparison.h"
#include "compare/EventLog.h"
#include "statements/Statements.h"
#include "views/ComparePage.h"
#include "views/CompareView.h"
#include "views/Wording.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <memory>

namespace viewer {

namespace {

/// One of the two runs: its model, which keeps counts only, and its chart
/// rows, kept in a temporary file as they come.
struct ReadRun {
  explicit ReadRun(bool locations)
      : statements(currentDirectory()), folder([this](const Event &row) {
          rows.add(row);
          log.append(row);
        }),
        builder(
            model,
            [this](const Model &, const Event &event) { folder.add(event); },
            locations ? &statements : nullptr, Keep::counts) {}

  ComparedRun compared() { return {model, rows, log}; }

  // Members are built in this order and destroyed in reverse, so what the folder and builder refer
  // to exists before them and outlives them.
  Model model;
  DebugInfoStatements statements;
  RunRows rows;
  EventLog log;
  RowFolder folder;
  RunBuilder builder;
  RunRead read;
};

} // namespace

int compareCommand(const Options &options) {
  const bool saved = options.program.empty();
  const std::string files[2][2] = {
      {options.savedStdout, options.savedRecords},
      {options.secondStdout, options.secondRecords}};
  std::unique_ptr<ReadRun> runs[2];
  RunTitle titles[2];
  for (std::size_t i = 0; i < 2; ++i) {
    // Kept on the heap because the callbacks hold this object's address, so it must stay where it
    // was built.
    runs[i] = std::make_unique<ReadRun>(options.locations);
    ReadRun &run = *runs[i];
    run.read = saved ? readSavedInto(files[i][0], files[i][1], run.builder)
                     : runInto({options.program[i]}, run.builder);
    run.folder.finish();
    if (run.read.stop) {
      // A stop in the first run means the second is never started.
      return *run.read.stop;
    }
    titles[i].name = saved ? files[i][0] : options.program[i];
    titles[i].ending =
        run.read.ending ? endingText(*run.read.ending) : std::string();
  }
  const ComparedRun first = runs[0]->compared();
  const ComparedRun second = runs[1]->compared();
  const Comparison comparison = compareRuns(first, second, sourceFilesOnDisk());
  printComparison(std::cout, first, second, comparison, titles,
                  options.subscripts);
  std::cout.flush();
  int status = 0;
  if (!options.htmlFile.empty()) {
    std::ofstream page(options.htmlFile, std::ios::binary);
    writeComparePage(page, first, second, comparison, titles);
    // Closing writes out what is still buffered, so the check below also sees a failure at that
    // point.
    page.close();
    if (!page) {
      say(cannotWriteText(options.htmlFile, errno));
      status = kOwnFailure;
    }
  }
  for (const auto &run : runs) {
    for (const std::string &problem : run->model.problems) {
      say(problem);
    }
    std::vector<std::string> failures = run->read.failures;
    // Missing records are told just for a run without another failure.
    if (const auto missing = missingRecords(run->model);
        missing && failures.empty()) {
      failures.push_back(*missing);
    }
    for (const std::string &failure : failures) {
      say(failure);
      status = kOwnFailure;
    }
  }
  return status;
}

} // namespace viewer
