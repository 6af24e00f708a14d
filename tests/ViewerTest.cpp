// traced-string-view as a user meets it: its exit status, its messages, a
// saved run, and where it says Strings were built.
#include "RunCommand.h"
#include "TestPrograms.h"
#include "ViewerCommandTest.h"
#include "records/Records.h"
#include "views/Wording.h"
#include <traced_string/MappedRecordsFile.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

class ViewerTest : public ViewerCommandTest {
protected:
  ViewerTest() : ViewerCommandTest("viewer_") {}

  /// Runs \p program with its records on, and shows the saved run.
  CommandResult viewSaved(const std::string &program) {
    const SavedRun saved = saveRun(program, directory);
    return view("--no-locations --stdout '" + saved.out + "' --records '" +
                saved.records + "'");
  }
};

TEST_F(ViewerTest, PassesOnTheProgramsExitStatus) {
  const struct {
    const char *arguments;
    int status;
    std::string ending;
  } cases[] = {
      {"return 3", 3, summaryLines(3, 6, 0, exitedText(3))},
      {"exit 4", 4, summaryLines(3, 3, 3, exitedText(4))},
      {"abort", 134, summaryLines(3, 3, 3, killedText(SIGABRT))},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandResult run = view(
        std::string("--no-locations " THREE_THEN_PROGRAM " ") + c.arguments);
    EXPECT_EQ(run.status, c.status);
    ASSERT_GE(run.out.size(), c.ending.size());
    EXPECT_EQ(run.out.substr(run.out.size() - c.ending.size()), c.ending);
  }
}

TEST_F(ViewerTest, MarksTraceLinesThatNeverReachedTheOutput) {
  const CommandResult run = view("--no-locations " THREE_THEN_PROGRAM " abort");
  EXPECT_EQ(run.out,
            " 1  构造函数             constructor          #1 \"first\"  "
            "[not printed]\n"
            " 2  默认构造函数         default constructor  #2 \"\"  [not "
            "printed]\n"
            " 3  构造函数             constructor          #3 \"third\"  "
            "[not printed]\n" +
                summaryLines(3, 3, 3, killedText(SIGABRT)));
}

TEST_F(ViewerTest, ExplainsWhatItCannotDo) {
  // Found, but not allowed to run: told apart from a program not found, as
  // shells tell them.
  const std::string notExecutable = directory + "/not-executable";
  std::ofstream(notExecutable) << "echo never\n";
  const std::string fifo = directory + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(fifo + ".out").put('\n');
  expectRefusals({
      {"./no-such-program", 127,
       said(viewer::programFailureText(viewer::ProgramStep::run,
                                       "./no-such-program", ENOENT))},
      {notExecutable, 126,
       said(viewer::programFailureText(viewer::ProgramStep::run, notExecutable,
                                       EACCES))},
      {"--bogus", 2,
       mistake(viewer::CommandLineError::unknownOption, "--bogus")},
      {"", 2, mistake(viewer::CommandLineError::noProgram)},
      {"--html", 2, mistake(viewer::CommandLineError::needsFileName, "--html")},
      {"--predict ./program", 2,
       mistake(viewer::CommandLineError::predictNeedsHtml)},
      {"--stdout x", 2, mistake(viewer::CommandLineError::savedRunNeedsBoth)},
      {"--stdout x --records y", 125,
       said(viewer::cannotReadText("x", ENOENT))},
      {"--stdout . --records y", 125,
       said(viewer::cannotReadText(".", EISDIR))},
      // What never ends, or waits for a writer or a reader for ever.
      {"--stdout " + fifo + ".out --records /dev/zero", 125,
       said(viewer::cannotReadText("/dev/zero", viewer::notRegularFileText()))},
      {"--stdout " + fifo + " --records y", 125,
       said(viewer::cannotReadText(fifo, viewer::notRegularFileText()))},
      {"--html " + fifo + " " DEMO_PROGRAM, 125,
       said(viewer::cannotWriteText(fifo, viewer::notRegularFileText()))},
  });
}

// What it could read is shown, but a run it could not read whole, or whose
// trace lines came without any record, is never reported as a success.
TEST_F(ViewerTest, FailsWhenItCannotReadTheWholeRun) {
  const std::string out = directory + "/run.out";
  const std::string empty = directory + "/empty.jsonl";
  ASSERT_EQ(runCommand(DEMO_PROGRAM " > '" + out + "'; : > '" + empty + "'",
                       directory)
                .status,
            0);
  const struct {
    std::string records;
    std::string message;
  } cases[] = {
      {"/proc/self/mem", said(viewer::cannotReadText("/proc/self/mem", EIO))},
      {empty, said(viewer::noRecordsText())},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.records);
    const CommandResult run = view("--no-locations --stdout '" + out +
                                   "' --records '" + c.records + "'");
    EXPECT_EQ(run.status, 125);
    EXPECT_EQ(run.err, c.message);
    EXPECT_NE(run.out.find(summaryLines(0, 34, 0, "")), std::string::npos)
        << run.out;
  }
}

// The records reader reads every record the library writes: each case is
// a run of records_cases, and its constructor's record as read.
TEST_F(ViewerTest, ReadsTheRecordsTheLibraryWrites) {
  std::string highBytes = "\x7f";
  for (int byte = 0xC0; byte < 0xFF; ++byte) {
    highBytes += static_cast<char>(byte);
  }
  const struct {
    const char *how;
    std::size_t count;
    std::string chars;
  } cases[] = {
      {"bytes", 5, "\"\\\x01\xb9\xff"},
      {"most", 65535, std::string(64, 'm')},
      {"high_bytes", 65, highBytes},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    const std::string records = directory + "/" + c.how + ".jsonl";
    ASSERT_EQ(runCommand("TRACED_STRING_EVENTS='" + records +
                             "' " RECORDS_CASES_PROGRAM " " + c.how +
                             " >/dev/null",
                         directory)
                  .status,
              0);
    std::istringstream lines(fileContent(records));
    std::vector<viewer::Record> read;
    for (std::string line; std::getline(lines, line);) {
      auto parsed = viewer::parseRecordLine(line);
      ASSERT_EQ(std::get_if<std::string>(&parsed), nullptr)
          << std::get<std::string>(parsed) << "\n"
          << line;
      if (auto *record = std::get_if<viewer::Record>(&parsed)) {
        read.push_back(*record);
      }
    }
    ASSERT_EQ(read.size(), 2U); // built and destroyed
    EXPECT_EQ(read[0].count, c.count);
    EXPECT_EQ(read[0].chars, c.chars);
    EXPECT_FALSE(read[0].stack.empty());
  }
}

TEST_F(ViewerTest, PrintsItsUsage) {
  const CommandResult run = view("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("usage: traced-string-view [options] PROGRAM", 0), 0U)
      << run.out;
  EXPECT_NE(run.out.find("Exit status:"), std::string::npos);
  EXPECT_EQ(run.err, "");
  // It fits a terminal of 80 columns, and names every option.
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80U) << line;
  }
  for (const char *option :
       {"--no-subscripts", "--no-locations", "--chart", "--html", "--predict",
        "--stdout", "--records", "--compare", "--help"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

TEST_F(ViewerTest, FailsWhenItCannotWriteThePage) {
  const CommandResult run = view("--no-locations --html '" + directory +
                                 "/missing/page.html' " DEMO_PROGRAM);
  EXPECT_EQ(run.status, 125);
  EXPECT_EQ(run.err, said(viewer::cannotWriteText(
                         directory + "/missing/page.html", ENOENT)));
}

TEST_F(ViewerTest, ShowsASavedRunAsALiveOne) {
  const CommandResult live = view("--no-locations " DEMO_PROGRAM);
  const CommandResult saved = viewSaved(DEMO_PROGRAM);
  EXPECT_EQ(saved.status, 0);
  // The same view, without the program's ending, which a saved run lacks.
  std::string expected = live.out;
  const std::string ended = summaryLines(5, 34, 0, exitedText(0));
  ASSERT_GT(expected.size(), ended.size());
  expected.replace(expected.size() - ended.size(), ended.size(),
                   summaryLines(5, 34, 0, ""));
  EXPECT_EQ(saved.out, expected);

  // Saved through the mapping, as records files that begin with its header
  // are written.
  const std::string mapped = directory + "/mapped.records";
  ASSERT_TRUE(traced_string::records::createMappedRecords(mapped));
  ASSERT_EQ(runCommand("TRACED_STRING_EVENTS='" + mapped +
                           "' " DEMO_PROGRAM " > /dev/null",
                       directory)
                .status,
            0);
  const CommandResult fromMapped =
      view("--no-locations --stdout '" + directory + "/run.out' --records '" +
           mapped + "'");
  EXPECT_EQ(fromMapped.status, 0) << fromMapped.err;
  EXPECT_EQ(fromMapped.out, expected);
}

TEST_F(ViewerTest, NeverLabelsALineWithAnotherProcesssString) {
  // Live, a line is labelled when its process alone could have printed it
  // at the moment it came; which lines those are depends on timing. Never
  // is a line given another process's String.
  const CommandResult live = view("--no-locations " FORK_CHILD_PROGRAM);
  EXPECT_EQ(live.status, 0);
  std::istringstream lines(live.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"child\"") != std::string::npos) {
      EXPECT_NE(line.find(" (pid "), std::string::npos) << line;
    }
    if (line.find("\"parent-after\"") != std::string::npos) {
      EXPECT_EQ(line.find(" (pid "), std::string::npos) << line;
      EXPECT_GE(std::stoi(line), 6) << line;
    }
  }

  // Saved, after the fork either process could have printed each line:
  // none is labelled, and each process's records come after.
  const CommandResult saved = viewSaved(FORK_CHILD_PROGRAM);
  EXPECT_EQ(saved.status, 0);
  EXPECT_NE(saved.out.find(" 1  构造函数             constructor          #1 "
                           "\"before\"\n 2  构造函数             constructor  "
                           "        (process unknown: not labelled)\n"),
            std::string::npos)
      << saved.out;
  EXPECT_EQ(saved.out.find("#2 \"parent-after\"\n"), std::string::npos)
      << "labelled only as a line never printed";
  EXPECT_NE(saved.err.find(viewer::otherProcessesText(1)), std::string::npos)
      << saved.err;
}

// A plugin linked to the static library has a copy of the library of its
// own, and so has a program exec'd under the same pid: each numbers its
// Strings and modules from 1. The viewer takes each copy for a process of
// its own: the first copy's Strings are labelled, under their statements
// where the programs carry debug information, and the other's are marked
// with the pid, never taken for the first's.
TEST_F(ViewerTest, TellsCopiesOfTheLibraryApart) {
  const struct {
    const char *name;
    std::string command;
    const char *first;
    const char *firstStatement;
    const char *other;
  } cases[] = {
      {"plugin", RECORDS_FAULTS_PROGRAM " plugin " STRING_PLUGIN,
       "#1 \"host1\"", "records_faults.cpp:", "#1 \"plu"},
      {"exec", RECORDS_CASES_PROGRAM " exec " RECORDS_CASES_PROGRAM " bytes",
       "#1 \"before exec\"", "records_cases.cpp:", "\\x01"},
  };
  for (const auto &copies : cases) {
    SCOPED_TRACE(copies.name);
    const CommandResult run = view(copies.command);
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string statement;
    bool sawFirst = false;
    bool sawOther = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(copies.first) != std::string::npos) {
        sawFirst = true;
        EXPECT_EQ(line.find(" (pid "), std::string::npos) << line;
#if TRACED_STRING_DEBUG_INFORMATION
        EXPECT_NE(statement.find(copies.firstStatement), std::string::npos)
            << statement;
#endif
      } else if (line.find(copies.other) != std::string::npos &&
                 line.rfind("    ", 0) != 0 &&
                 line.find(" [") == std::string::npos) {
        // A printed trace line of the other copy names its pid (cut short
        // where the line leaves too little room for it).
        sawOther = true;
        EXPECT_NE(line.find(" (pi"), std::string::npos) << line;
      } else if (line.rfind("    ", 0) == 0 && line.rfind("      ", 0) != 0) {
        statement = line; // a statement, or what stands in its place; its
                          // callers are indented further
      }
    }
    // Which lines can be labelled depends on when each copy's records
    // come: a line that either copy could have printed is left unlabelled.
    EXPECT_TRUE(sawFirst || sawOther) << run.out;
  }
}

// Saved, an exec'd program's records are all there when the lines are
// matched: lines that either copy of the library could have printed are
// left unlabelled, and the records left over are shown at the end, the
// other copy's marked with its pid as its printed lines are, however
// little room its characters leave.
TEST_F(ViewerTest, MarksTheLinesLeftOverOfAnotherCopyWithItsPid) {
  const SavedRun saved = saveRun(
      RECORDS_CASES_PROGRAM " exec " RECORDS_CASES_PROGRAM " bytes", directory);
  const CommandResult run =
      view("--stdout '" + saved.out + "' --records '" + saved.records + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  int first = 0;
  int other = 0;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[printed? unknown]") == std::string::npos) {
      continue;
    }
    if (line.find("#1 \"before") != std::string::npos) {
      ++first;
      EXPECT_EQ(line.find(" (pid "), std::string::npos) << line;
    } else {
      ++other;
      const std::size_t pid = line.find(" (pid ");
      ASSERT_NE(pid, std::string::npos) << line;
      // Its number is kept too, where the pid leaves room for it.
      if (line.find(')', pid) - pid - 6 <= 5) {
        EXPECT_NE(line.find("#1 (pid "), std::string::npos) << line;
      }
    }
  }
  EXPECT_EQ(first, 1) << run.out;
  EXPECT_EQ(other, 1) << run.out;
}

TEST_F(ViewerTest, NeverMisleadsAboutLinesOfSeveralThreads) {
  // Four threads build, copy, read and destroy 200 Strings each: 9600
  // trace lines, every one printed. Which of them are labelled depends on
  // timing; a labelled line never names a String not alive then.
  const CommandResult live = view("--no-locations " THREADED_STRINGS_PROGRAM);
  EXPECT_EQ(live.status, 0) << live.err;
  const std::string summary = live.out.substr(live.out.rfind("\n-- ") + 1);
  EXPECT_NE(summary.find(" Strings, 9600 trace lines"), std::string::npos)
      << summary;
  EXPECT_EQ(summary.find("not printed"), std::string::npos) << summary;
  std::set<unsigned long> built;
  std::set<unsigned long> destroyed;
  std::istringstream lines(live.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t number = line.find(" #");
    if (number == std::string::npos) {
      continue;
    }
    const unsigned long self = std::stoul(line.substr(number + 2));
    const bool builds = line.find("constructor ") < number &&
                        line.find("destructor ") == std::string::npos;
    EXPECT_EQ(destroyed.count(self), 0U) << line;
    if (builds) {
      EXPECT_TRUE(built.insert(self).second) << line;
    } else if (line.find("destructor ") < number) {
      destroyed.insert(self);
    }
  }
  EXPECT_FALSE(built.empty()) << "some lines are labelled";
}

} // namespace
