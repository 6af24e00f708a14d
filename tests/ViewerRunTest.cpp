// How traced-string-view runs a program: on a terminal of its own, with the
// viewer's input, its signals and its closed output passed on, found as a
// shell finds it, and with its output passed on as it comes.
#include "RunCommand.h"
#include "TestPrograms.h"
#include "run/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

const std::string kViewer = VIEWER_PROGRAM;

class ViewerRunTest : public ::testing::Test {
protected:
  void SetUp() override { directory = freshDirectory("viewer_run_"); }

  /// Runs \p script with /bin/sh in the test's folder, bounded in time.
  CommandResult inFolder(const std::string &script) {
    return runCommand("cd '" + directory + "' && timeout 30 sh -c '" + script +
                          "'",
                      directory);
  }

  std::string directory;
};

TEST_F(ViewerRunTest, PassesItsInputAndTheEndOfItOn) {
  const struct {
    const char *input;
    const char *view;
  } cases[] = {
      {"Ada\n", " 1  | name? hello, Ada\n"
                " 2  | name? \n"
                " 3  | 1 names\n"},
      // The last line has no end: it still reaches the program, whole.
      {"Ada\nBob", " 1  | name? hello, Ada\n"
                   " 2  | name? hello, Bob\n"
                   " 3  | name? \n"
                   " 4  | 2 names\n"},
      {"", " 1  | name? \n"
           " 2  | 0 names\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    const CommandResult run =
        runCommand("printf '" + std::string(c.input) + "' | timeout 30 " +
                       kViewer + " " PROMPT_AND_ANSWER_PROGRAM,
                   directory);
    EXPECT_EQ(run.status, 0);
    // Nothing echoed: only what the program wrote.
    EXPECT_EQ(run.out, std::string(c.view) +
                           "-- 0 Strings, 0 trace lines; exit status 0\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ViewerRunTest, ShowsWhatTheProgramWroteBeforeItAborted) {
  const CommandResult run = runCommand(
      "timeout 30 " + kViewer + " --no-locations " OUTPUT_THEN_ABORT_PROGRAM,
      directory);
  EXPECT_EQ(run.status, 134);
  EXPECT_EQ(run.out, " 1  构造函数             constructor          #1 "
                     "\"kept\"\n"
                     " 2  | to standard output\n"
                     " 3  | to standard error\n"
                     "-- 1 Strings, 1 trace lines; killed by signal 6 "
                     "(Aborted)\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ViewerRunTest, EndsTheProgramAndRemovesItsFilesWhenStopped) {
  // The program waits for longer than the test may take: only the viewer
  // ending it lets the script finish in time.
  const std::string viewWaiting =
      "TMPDIR=tmp " + kViewer + " " WAIT_FOR_FILE_PROGRAM " started go 60";
  const std::string untilStarted =
      "while [ ! -e started ]; do sleep 0.05; done";
  const struct {
    const char *what;
    std::string script;
    const char *status;
  } cases[] = {
      {"SIGTERM to the viewer",
       viewWaiting + " & viewer=$!; " + untilStarted +
           "; kill -TERM $viewer; wait $viewer; echo $? > status",
       "143\n"},
      {"SIGHUP to the viewer",
       viewWaiting + " & viewer=$!; " + untilStarted +
           "; kill -HUP $viewer; wait $viewer; echo $? > status",
       "129\n"},
      {"its output closed",
       "{ " + viewWaiting + "; echo $? > status; } | { " + untilStarted + "; }",
       "141\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(directory + "/tmp");
    std::filesystem::remove(directory + "/started");
    std::filesystem::create_directory(directory + "/tmp");
    const CommandResult run = inFolder(c.script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fileContent(directory + "/status"), c.status);
    EXPECT_TRUE(std::filesystem::is_empty(directory + "/tmp"));
  }
}

TEST_F(ViewerRunTest, FindsAndWaitsForTheProgramAsAShellDoes) {
  const std::filesystem::path threeThen = THREE_THEN_PROGRAM;
  const struct {
    const char *what;
    const char *script; ///< the file "saying" in the test's folder, if any
    std::string command;
    int status;
    const char *shown;
  } cases[] = {
      {"a program in the current folder, not on PATH", nullptr,
       "cd '" + threeThen.parent_path().string() + "' && " + kViewer +
           " --no-locations three_then return 3",
       3, "; exit status 3\n"},
      {"a script without #!", "echo from a script\n", kViewer + " saying", 0,
       " 1  | from a script\n"},
      {"a relative TMPDIR, and a program that changes folder",
       "cd / && exec " THREE_THEN_PROGRAM " return 0\n",
       "mkdir -p tmp && TMPDIR=tmp " + kViewer + " --no-locations ./saying", 0,
       "#1 \"first\""},
      {"SIGCHLD ignored from the start", nullptr,
       "env --ignore-signal=CHLD " + kViewer +
           " --no-locations " THREE_THEN_PROGRAM " return 3",
       3, "; exit status 3\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.script != nullptr) {
      std::ofstream(directory + "/saying") << c.script;
      std::filesystem::permissions(directory + "/saying",
                                   std::filesystem::perms::owner_all);
    }
    const CommandResult run = runCommand(
        "cd '" + directory + "' && timeout 30 sh -c \"" + c.command + "\"",
        directory);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
  }
}

TEST_F(ViewerRunTest, ShowsEachLineWhileTheProgramStillRuns) {
  // The program goes on only once the view, written to a file, shows its
  // first line: "done" proves that the line was shown while it ran.
  const CommandResult run =
      inFolder(kViewer + " " WAIT_FOR_FILE_PROGRAM " started go 20 > view & " +
               "until grep -q waiting view 2>/dev/null; do sleep 0.05; done; " +
               "touch go; wait $!; cat view");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, " 1  | waiting\n 2  | done\n"
                     "-- 0 Strings, 0 trace lines; exit status 0\n");
}

TEST(RunProgramTest, PassesTheOutputOnAsItComes) {
  const std::string directory = freshDirectory("run_program_");
  const std::string go = directory + "/go";
  std::string output;
  // The program goes on only once the test has seen its first line, which
  // it did not flush: the terminal's line buffering sends it.
  const viewer::Started started = viewer::runProgram(
      {WAIT_FOR_FILE_PROGRAM, directory + "/started", go, "20"}, {},
      [&](std::string_view piece) {
        output += piece;
        if (output == "waiting\n") {
          std::ofstream(go).put('\n');
        }
      });
  ASSERT_TRUE(started.ending);
  EXPECT_EQ(started.ending->describe(), "exit status 0");
  EXPECT_EQ(output, "waiting\ndone\n");
  EXPECT_EQ(started.interruption, 0);
}

TEST(RunProgramTest, PassesTheBytesOnUnchanged) {
  const std::string directory = freshDirectory("run_program_");
  const std::string expected = directory + "/expected";
  ASSERT_EQ(std::system((MIXED_OUTPUT_PROGRAM " > '" + expected + "'").c_str()),
            0);
  for (const viewer::Connection connection :
       {viewer::Connection::terminal, viewer::Connection::pipes}) {
    SCOPED_TRACE(connection == viewer::Connection::terminal ? "terminal"
                                                            : "pipes");
    std::string output;
    const viewer::Started started = viewer::runProgram(
        {MIXED_OUTPUT_PROGRAM}, {},
        [&](std::string_view piece) { output += piece; }, connection);
    ASSERT_TRUE(started.ending);
    EXPECT_EQ(started.ending->describe(), "exit status 0");
    EXPECT_EQ(output, fileContent(expected));
  }
}

} // namespace
