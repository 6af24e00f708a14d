// How traced-string-view runs a program: on a terminal of its own, with the
// viewer's input, its signals and its closed output passed on, found as a
// shell finds it, and with its output passed on as it comes.
#include "RunCommand.h"
#include "TestPrograms.h"
#include "ViewerCommandTest.h"
#include "run/ArgumentVector.h"
#include "run/Process.h"
#include "run/ProgramSearch.h"
#include "views/Wording.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kViewer = VIEWER_PROGRAM;

/// Runs \p argv in \p environment with its standard output a pipe whose
/// reader has gone, and SIGPIPE in its default action; its wait status.
int statusWithClosedOutput(std::vector<std::string> argv,
                           std::vector<std::string> environment) {
  std::array<int, 2> ends{};
  if (pipe(ends.data()) != 0) {
    return -1;
  }
  close(ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char *> arguments = viewer::pointersTo(argv);
  std::vector<char *> variables = viewer::pointersTo(environment);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, arguments[0], &actions, &attributes,
                                arguments.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[1]);
  int status = -1;
  if (error != 0 || waitpid(pid, &status, 0) != pid) {
    return -1;
  }
  return status;
}

class ViewerRunTest : public ::testing::Test {
protected:
  void SetUp() override { directory = freshDirectory("viewer_run_"); }

  /// Runs \p script with /bin/sh in the test's folder, bounded in time.
  CommandResult inFolder(const std::string &script) {
    return runCommand("cd '" + directory + "' && timeout 30 sh -c '" + script +
                          "'",
                      directory);
  }

  /// Writes \p text, which /bin/sh runs, as the program \p name in the
  /// test's folder.
  void writeProgram(const std::string &name, const std::string &text) {
    const std::string path = directory + "/" + name;
    std::filesystem::create_directories(
        std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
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
    EXPECT_EQ(run.out, c.view + summaryLines(0, 0, 0, exitedText(0)));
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
                     " 3  | to standard error\n" +
                         summaryLines(1, 1, 0, killedText(SIGABRT)));
  EXPECT_EQ(run.err, "");
}

TEST_F(ViewerRunTest, EndsTheProgramAndRemovesItsFilesWhenStopped) {
  // The program waits for longer than the test may take: only the viewer
  // ending it lets the script finish in time.
  const std::string viewWaiting =
      "TMPDIR=tmp " + kViewer + " " WAIT_FOR_FILE_PROGRAM " started go 60";
  const std::string untilStarted =
      "while [ ! -e started ]; do sleep 0.05; done";
  // A program that outlives SIGTERM, noting it, and ends at SIGHUP.
  writeProgram("outlives_term", "trap \"touch termed\" TERM\n"
                                "touch started\n"
                                "while :; do sleep 0.05; done\n");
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
      // The status tells the first ending signal, not the one the program
      // died of.
      {"SIGTERM, outlived, then SIGHUP",
       "TMPDIR=tmp " + kViewer + " ./outlives_term & viewer=$!; " +
           untilStarted + "; kill -TERM $viewer; " +
           "while [ ! -e termed ]; do sleep 0.05; done; " +
           "kill -HUP $viewer; wait $viewer; echo $? > status",
       "143\n"},
      {"SIGTERM, outlived, then SIGTERM again: it is ended",
       "TMPDIR=tmp " + kViewer + " ./outlives_term & viewer=$!; " +
           untilStarted + "; kill -TERM $viewer; " +
           "while [ ! -e termed ]; do sleep 0.05; done; " +
           "kill -TERM $viewer; wait $viewer; echo $? > status",
       "143\n"},
      {"its output closed",
       "{ " + viewWaiting + "; echo $? > status; } | { " + untilStarted + "; }",
       "141\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(directory + "/tmp");
    std::filesystem::remove(directory + "/started");
    std::filesystem::remove(directory + "/termed");
    std::filesystem::create_directory(directory + "/tmp");
    const CommandResult run = inFolder(c.script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fileContent(directory + "/status"), c.status);
    EXPECT_TRUE(std::filesystem::is_empty(directory + "/tmp"));
  }
}

TEST_F(ViewerRunTest, SaysWhenTheProgramStopsAndEndsItStillAtASignal) {
  writeProgram("stops_itself", "echo before\n"
                               "echo $$ > pid\n"
                               "kill -STOP $$\n"
                               "echo after\n");
  const std::string viewUntilStopped =
      "TMPDIR=tmp " + kViewer + " ./stops_itself > out 2> err & viewer=$!; " +
      // Should the test time out, the viewer goes with it.
      "trap \"kill -KILL $viewer\" TERM; " +
      // The viewer says the program is stopped, its only message here.
      "until [ -s err ]; do sleep 0.05; done; ";
  const struct {
    const char *what;
    std::string script;
    const char *status;
    std::string view;
  } cases[] = {
      {"SIGTERM to the viewer",
       viewUntilStopped + "kill -TERM $viewer; wait $viewer; echo $? > status",
       "143\n", " 1  | before\n"},
      {"SIGCONT to the program",
       viewUntilStopped +
           "kill -CONT $(cat pid); wait $viewer; echo $? > status",
       "0\n",
       " 1  | before\n 2  | after\n" + summaryLines(0, 0, 0, exitedText(0))},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(directory + "/tmp");
    std::filesystem::create_directory(directory + "/tmp");
    // The script waits for "stopped" in err and reads the pid: neither may
    // be the previous case's.
    for (const char *file : {"/out", "/err", "/pid", "/status"})
      std::filesystem::remove(directory + file);
    const CommandResult run = inFolder(c.script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fileContent(directory + "/status"), c.status);
    EXPECT_EQ(fileContent(directory + "/out"), c.view);
    const std::string pid = fileContent(directory + "/pid");
    EXPECT_EQ(
        fileContent(directory + "/err"),
        said(viewer::stoppedText("./stops_itself", std::stoll(pid), SIGSTOP)));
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
    std::string shown;
  } cases[] = {
      {"a program in the current folder, not on PATH", nullptr,
       "cd '" + threeThen.parent_path().string() + "' && " + kViewer +
           " --no-locations three_then return 3",
       3, summaryLines(3, 6, 0, exitedText(3))},
      {"a script without #!", "echo from a script\n", kViewer + " saying", 0,
       " 1  | from a script\n"},
      {"a relative TMPDIR, and a program that changes folder",
       "cd / && exec " THREE_THEN_PROGRAM " return 0\n",
       "mkdir -p tmp && TMPDIR=tmp " + kViewer + " --no-locations ./saying", 0,
       "#1 \"first\""},
      {"SIGCHLD ignored from the start", nullptr,
       "env --ignore-signal=CHLD " + kViewer +
           " --no-locations " THREE_THEN_PROGRAM " return 3",
       3, summaryLines(3, 6, 0, exitedText(3))},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.script != nullptr) {
      writeProgram("saying", c.script);
    }
    const CommandResult run = runCommand(
        "cd '" + directory + "' && timeout 30 sh -c \"" + c.command + "\"",
        directory);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
  }
}

TEST_F(ViewerRunTest, ExitsWhenItsOutputClosesInsteadOfBeingKilled) {
  // SIGPIPE is ignored, so that a write to an output whose reader has gone
  // fails, and the viewer removes its files and exits 141 itself, as a
  // shell tells SIGPIPE; it is never killed by the signal.
  const SavedRun saved = saveRun(DEMO_PROGRAM, directory);
  std::filesystem::create_directory(directory + "/tmp");
  const struct {
    const char *what;
    std::vector<std::string> argv;
  } cases[] = {
      {"a saved run",
       {kViewer, "--stdout", saved.out, "--records", saved.records}},
      {"a live run", {kViewer, DEMO_PROGRAM}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const int status =
        statusWithClosedOutput(c.argv, {"TMPDIR=" + directory + "/tmp"});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 141);
    EXPECT_TRUE(std::filesystem::is_empty(directory + "/tmp"));
  }
}

TEST_F(ViewerRunTest, TakesAnEmptyPathEntryForTheCurrentFolder) {
  writeProgram("saying", "echo from the current folder\n");
  writeProgram("bin/saying", "echo from bin\n");
  const struct {
    const char *path;
    const char *shown;
  } cases[] = {
      {":bin", "from the current folder"},
      {"bin:", "from bin"},
      {"missing::bin", "from the current folder"},
      {"bin", "from bin"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    const CommandResult run =
        inFolder(std::string("PATH=") + c.path + " " + kViewer + " saying");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(" 1  | ") + c.shown + "\n" +
                           summaryLines(0, 0, 0, exitedText(0)));
  }
}

TEST_F(ViewerRunTest, SearchesPathAsAShellDoes) {
  // "sub/prog" is a path, though PATH holds a folder with a sub/prog too;
  // with PATH unset, the folders a shell searches then.
  writeProgram("sub/prog", "true\n");
  writeProgram("bin/sub/prog", "true\n");
  const char *saved = std::getenv("PATH"); // NOLINT(concurrency-mt-unsafe)
  const std::string path = saved != nullptr ? saved : "";
  // Found, but not allowed to run: told apart from a name not found.
  std::ofstream(directory + "/bin/readable") << "true\n";
  const struct {
    const char *what = nullptr;
    std::optional<std::string> path;
    const char *name = nullptr;
    const char *found = nullptr;
    int error = 0;
  } cases[] = {
      {"a name with a slash", directory + "/bin", "sub/prog", "sub/prog", 0},
      {"PATH unset", std::nullopt, "sh", "/bin/sh", 0},
      {"a file that cannot run", directory + "/bin", "readable", "", EACCES},
      {"no such file", directory + "/bin", "missing", "", ENOENT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.path) {
      setenv("PATH", c.path->c_str(), 1); // NOLINT(concurrency-mt-unsafe)
    } else {
      unsetenv("PATH"); // NOLINT(concurrency-mt-unsafe)
    }
    int error = 0;
    const std::string found = viewer::findProgram(c.name, error);
    setenv("PATH", path.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
    EXPECT_EQ(found, c.found);
    if (found.empty()) {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST_F(ViewerRunTest, FailsRatherThanCrashesWhenTheRecordsAreCutShort) {
  // Records the viewer has not read yet, then the file cut to 64 bytes:
  // reading them through the mapping meets pages past the file's end.
  writeProgram("cuts", DEMO_PROGRAM
               " > /dev/null\necho x\nsleep 0.3\n" DEMO_PROGRAM " > /dev/null\n"
               "truncate -s 64 \"$TRACED_STRING_EVENTS\"\n");
  std::filesystem::create_directory(directory + "/tmp");
  const CommandResult run =
      inFolder("TMPDIR=tmp " + kViewer + " --no-locations ./cuts");
  EXPECT_EQ(run.status, 125) << run.err;
  EXPECT_NE(run.err.find(viewer::cannotReadText(viewer::runRecordsName(),
                                                viewer::cutShortText())),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(directory + "/tmp"));
}

TEST_F(ViewerRunTest, ShowsEachLineWhileTheProgramStillRuns) {
  // The program goes on only once the view, written to a file, shows its
  // first line: "done" proves that the line was shown while it ran.
  const CommandResult run =
      inFolder(kViewer + " " WAIT_FOR_FILE_PROGRAM " started go 20 > view & " +
               "until grep -q waiting view 2>/dev/null; do sleep 0.05; done; " +
               "touch go; wait $!; cat view");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, " 1  | waiting\n 2  | done\n" +
                         summaryLines(0, 0, 0, exitedText(0)));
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
  EXPECT_EQ(started.ending->shellStatus(), 0);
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
    EXPECT_EQ(started.ending->shellStatus(), 0);
    EXPECT_EQ(output, fileContent(expected));
  }
}

} // namespace
