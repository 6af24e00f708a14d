// traced-string-view --compare as a user meets it: two runs, live or
// saved, side by side; its refusals and exit statuses.
#include "RunCommand.h"
#include "TestPrograms.h"
#include "ViewerCommandTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

/// A run's heading after its name, as the compare view ends it: with how
/// the run ended, where it has an ending.
std::string headingEnd(viewer::Side side, const std::string &ending) {
  const std::string name = "NAME";
  const std::string heading = viewer::runHeading(side, name, ending);
  return heading.substr(heading.find(name) + name.size()) + "\n";
}

class ViewerCompareTest : public ViewerCommandTest {
protected:
  ViewerCompareTest() : ViewerCommandTest("viewer_compare_") {}

  /// A script in the test's folder that runs \p command: a program that
  /// --compare can run without arguments.
  std::string script(const std::string &name, const std::string &command) {
    std::string path = directory + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nexec " << command << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }
};

TEST_F(ViewerCompareTest, RefusesWhatItCannotCompareAsForOneRun) {
  const std::string notExecutable = directory + "/not-executable";
  std::ofstream(notExecutable) << "echo never\n";
  const std::string out = directory + "/run.out";
  const std::string records = directory + "/run.jsonl";
  std::ofstream(out) << "";
  std::ofstream(records) << "";
  const std::string saved =
      "--stdout '" + out + "' --records '" + records + "'";
  using viewer::CommandLineError;
  expectRefusals({
      {"--compare", 2, mistake(CommandLineError::compareNeedsTwo)},
      {"--compare " DEMO_PROGRAM, 2,
       mistake(CommandLineError::compareNeedsTwo)},
      {"--compare --html x.html --predict " DEMO_PROGRAM " " DEMO_PROGRAM, 2,
       mistake(CommandLineError::predictOfOneRun)},
      {saved + " " + saved, 2, mistake(CommandLineError::secondNeedsCompare)},
      {"--compare " + saved, 2,
       mistake(CommandLineError::compareNeedsSavedTwice)},
      {"--compare " + saved + " " + saved + " --stdout x", 2,
       mistake(CommandLineError::givenTooOften, "--stdout")},
      {"--compare " + saved + " " + saved + " " DEMO_PROGRAM, 2,
       mistake(CommandLineError::programsOrSavedRuns)},
      {"--compare ./no-such-program " DEMO_PROGRAM, 127,
       said(viewer::programFailureText(viewer::ProgramStep::run,
                                       "./no-such-program", ENOENT))},
      {"--compare " DEMO_PROGRAM " " + notExecutable, 126,
       said(viewer::programFailureText(viewer::ProgramStep::run, notExecutable,
                                       EACCES))},
      {"--compare " + saved + " --stdout x --records y", 125,
       said(viewer::cannotReadText("x", ENOENT))},
      {"--compare --stdout . --records y " + saved, 125,
       said(viewer::cannotReadText(".", EISDIR))},
  });
}

// A saved pair is shown as the live pair is, but for the runs' names and
// endings; the same program twice is the same.
TEST_F(ViewerCompareTest, ShowsASavedPairAsALiveOne) {
  const SavedRun saved = saveRun(DEMO_PROGRAM, directory);
  const std::string files =
      "--stdout '" + saved.out + "' --records '" + saved.records + "'";
  const CommandResult pair = view("--compare " + files + " " + files);
  const CommandResult live = view("--compare " DEMO_PROGRAM " " DEMO_PROGRAM);
  EXPECT_EQ(pair.status, 0);
  EXPECT_EQ(live.status, 0);
  EXPECT_EQ(pair.err, "");
  const auto body = [](const std::string &shown) {
    const std::size_t second = shown.find('\n', shown.find('\n') + 1);
    return shown.substr(second + 1);
  };
  EXPECT_EQ(body(pair.out), body(live.out));
  EXPECT_EQ(pair.out.substr(0, 4), "--- ");
  EXPECT_EQ(pair.out.substr(pair.out.find('\n') - 8, 9), "/run.out\n");
  const std::string ended = headingEnd(viewer::Side::first, exitedText(0));
  EXPECT_EQ(
      live.out.substr(live.out.find('\n') + 1 - ended.size(), ended.size()),
      ended);
  const std::string last =
      "\n-- " + viewer::differencesText(viewer::Comparison{}) + "\n";
  ASSERT_GT(live.out.size(), last.size());
  EXPECT_EQ(live.out.substr(live.out.size() - last.size()), last);
}

// A run that crashed is matched as far as it went; the rest is the other
// run's alone, and the viewer exits 0, whatever the programs' statuses.
TEST_F(ViewerCompareTest, MatchesACrashedRunAsFarAsItWent) {
  const std::string crashing = script("crashing", THREE_THEN_PROGRAM " abort");
  const CommandResult run =
      view("--no-locations --compare " THREE_THEN_PROGRAM " " + crashing);
  EXPECT_EQ(run.status, 0);
  const std::string killed =
      "/crashing" + headingEnd(viewer::Side::second, killedText(SIGABRT));
  const std::size_t body = run.out.find(killed);
  ASSERT_NE(body, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(body + killed.size()),
            "      #1 \"first\" built\n"
            "      #2 \"\" built by the default constructor\n"
            "      #3 \"third\" built\n"
            "-     #3 \"third\" destroyed\n"
            "-     #2 \"\" destroyed\n"
            "-     #1 \"first\" destroyed\n"
            "-- destructor: 3 → 0; output the same\n");
}

} // namespace
