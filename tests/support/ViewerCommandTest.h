// A fixture for tests that run traced-string-view as a command: a folder of
// the test's own, the viewer run there, and a table of refusals checked the
// same way wherever one is given; and the lines the viewer says and ends a
// view with, as the file of sentences words them.
#ifndef TRACED_STRING_TESTS_VIEWERCOMMANDTEST_H
#define TRACED_STRING_TESTS_VIEWERCOMMANDTEST_H

#include "RunCommand.h"
#include "TestPrograms.h"
#include "text/Text.h"
#include "views/AnnotatedView.h"
#include "views/Wording.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

/// \p message as the viewer says it: one line on standard error, after its
/// name.
inline std::string said(const std::string &message) {
  return "traced-string-view: " + message + "\n";
}

/// The line the viewer says for a command line wrong by \p error, about
/// the option \p word where it names one.
inline std::string mistake(viewer::CommandLineError error,
                           const std::string &word = "") {
  return said(viewer::commandLineMistakeText(
      viewer::commandLineErrorText(error, word)));
}

/// How the views say a run ended with the exit status \p status.
inline std::string exitedText(int status) {
  return viewer::endingText(viewer::Ending{false, status});
}

/// How the views say a run ended, killed by \p signal.
inline std::string killedText(int signal) {
  return viewer::endingText(viewer::Ending{true, signal});
}

/// The last line of a run's view, broken where the view breaks it: its
/// \p strings Strings and \p traceLines trace lines, \p notPrinted of
/// them never printed, and how it ended (empty for a saved run).
inline std::string summaryLines(std::size_t strings, std::size_t traceLines,
                                std::size_t notPrinted,
                                const std::string &ending) {
  viewer::Model model;
  model.counts.built = strings;
  model.counts.traceLines = traceLines;
  model.counts.notPrinted = notPrinted;
  return viewer::brokenLines("--", viewer::summaryText(model, ending), ";", "(",
                             viewer::kViewWidth);
}

/// A command line the viewer refuses: the status it must end with and all
/// it must say, on standard error; it writes nothing to standard output.
struct Refusal {
  std::string arguments;
  int status;
  std::string message;
};

class ViewerCommandTest : public ::testing::Test {
protected:
  /// The test's folder is made anew, its name beginning with \p prefix.
  explicit ViewerCommandTest(std::string prefix)
      : folderPrefix(std::move(prefix)) {}

  void SetUp() override { directory = freshDirectory(folderPrefix); }

  /// Runs the viewer with \p arguments, in the test's folder.
  CommandResult view(const std::string &arguments) {
    std::string command = VIEWER_PROGRAM;
    command += ' ';
    command += arguments;
    return runCommand(command, directory);
  }

  /// Checks that the viewer refuses each command line of \p refusals as
  /// it says.
  void expectRefusals(const std::vector<Refusal> &refusals) {
    for (const Refusal &refusal : refusals) {
      SCOPED_TRACE(refusal.arguments);
      const CommandResult run = view(refusal.arguments);
      EXPECT_EQ(run.status, refusal.status);
      EXPECT_EQ(run.err, refusal.message);
      EXPECT_EQ(run.out, "");
    }
  }

  std::string directory;

private:
  std::string folderPrefix;
};

#endif // TRACED_STRING_TESTS_VIEWERCOMMANDTEST_H
