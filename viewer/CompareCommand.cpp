#include "CompareCommand.h"

#include "Messages.h"
#include "RunReading.h"
#include "compare/Comparison.h"
#include "statements/Statements.h"
#include "views/ComparePage.h"
#include "views/CompareView.h"
#include "views/Wording.h"

#include <cerrno>
#include <fstream>

#include <iostream>
#include <memory>
#include <sys/stat.h>

namespace viewer {

namespace {

/// One of the two runs: its model, kept whole for the comparison.
struct ComparedRun {
  explicit ComparedRun(bool locations)
      : statements(currentDirectory()),
        builder(model, {}, locations ? &statements : nullptr, Keep::chartRows) {
  }

  Model model;
  DebugInfoStatements statements;
  RunBuilder builder;
  RunRead read;
};

/// The fewest bytes of output a line of the view stands for, about: a
/// trace line takes 12 to 40.
constexpr off_t kBytesPerEvent = 16;

/// Makes room in \p model for the events of the saved output \p file at
/// once, rather than moving them each time the room runs out.
void reserveFor(const std::string &file, Model &model) {
  struct stat status {};
  if (stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    model.events.reserve(
        static_cast<std::size_t>(status.st_size / kBytesPerEvent));
  }
}

} // namespace

int compareCommand(const Options &options) {
  const bool saved = options.program.empty();
  const std::string files[2][2] = {
      {options.savedStdout, options.savedRecords},
      {options.secondStdout, options.secondRecords}};
  std::unique_ptr<ComparedRun> runs[2];
  RunTitle titles[2];
  for (std::size_t i = 0; i < 2; ++i) {
    runs[i] = std::make_unique<ComparedRun>(options.locations);
    ComparedRun &run = *runs[i];
    if (saved) {
      reserveFor(files[i][0], run.model);
    }
    run.read = saved ? readSavedInto(files[i][0], files[i][1], run.builder)
                     : runInto({options.program[i]}, run.builder);
    if (run.read.stop) {
      return *run.read.stop;
    }
    titles[i].name = saved ? files[i][0] : options.program[i];
    titles[i].ending =
        run.read.ending ? endingText(*run.read.ending) : std::string();
  }
  const Model &first = runs[0]->model;
  const Model &second = runs[1]->model;
  const Comparison comparison = compareRuns(first, second, sourceFilesOnDisk());
  printComparison(std::cout, first, second, comparison, titles,
                  options.subscripts);
  std::cout.flush();
  int status = 0;
  if (!options.htmlFile.empty()) {
    std::ofstream page(options.htmlFile, std::ios::binary);
    writeComparePage(page, first, second, comparison, titles);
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
