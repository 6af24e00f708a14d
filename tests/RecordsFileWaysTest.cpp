// The run records written the two ways a records file can be written:
// appended to, as any file that TRACED_STRING_EVENTS names is, and through
// a shared mapping, as a file made with the mapped header (the viewer's
// own) is. Either way the records must outlive an abort and SIGKILL, stay
// whole across threads and fork(), lose nothing when processes started
// separately share the file, read as the same JSON Lines, and a file that
// cannot grow must be reported once while the program goes on.
#include "RecordLines.h"
#include "RunCommand.h"
#include "TestPrograms.h"

#include <traced_string/MappedRecordsFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

enum class Way { appended, mapped };

std::string nameOf(const ::testing::TestParamInfo<Way> &info) {
  return info.param == Way::appended ? "Appended" : "Mapped";
}

class RecordsFileWaysTest : public ::testing::TestWithParam<Way> {
protected:
  void SetUp() override {
    directory = freshDirectory("records_ways_");
    records = directory + "/records.jsonl";
    startRecords();
  }

  /// Leaves no records file, or, to be written the mapped way, an empty one
  /// with the mapped header.
  void startRecords() {
    std::remove(records.c_str());
    if (GetParam() == Way::mapped) {
      ASSERT_TRUE(traced_string::records::createMappedRecords(records))
          << std::strerror(errno);
    }
  }

  /// Runs \p command with its records going to the records file, killed
  /// after 30 seconds if it has not ended.
  CommandResult runRecording(const std::string &command) {
    return runCommand("TRACED_STRING_EVENTS='" + records +
                          "' timeout -s KILL 30 " + command,
                      directory);
  }

  /// The records file's lines, a mapped file first turned into the JSON
  /// Lines that its reader gives.
  RecordLines readLines() const {
    if (GetParam() == Way::mapped) {
      EXPECT_TRUE(traced_string::records::convertMappedRecords(records))
          << std::strerror(errno);
    }
    return parseRecordLines(fileContent(records));
  }

  std::string directory;
  std::string records;
};

/// Expects the records of each process in \p lines to be numbered 1, 2, 3…
/// without a gap, \p each of them; gives how many processes wrote.
std::size_t expectEveryProcessWhole(const RecordLines &lines,
                                    std::size_t each) {
  std::map<long, std::set<unsigned long long>> seqsOf;
  for (const Record &record : lines.records) {
    EXPECT_TRUE(seqsOf[record.pid].insert(record.seq).second) << record;
  }
  for (const auto &[pid, seqs] : seqsOf) {
    EXPECT_EQ(seqs.size(), each) << "pid " << pid;
    EXPECT_EQ(*seqs.rbegin(), seqs.size()) << "pid " << pid;
  }
  return seqsOf.size();
}

// Every record made before the process ended is there, whole.
TEST_P(RecordsFileWaysTest, RecordsOutliveAnAbortAndAKill) {
  for (const auto &[how, signal] :
       {std::pair{"abort", SIGABRT}, std::pair{"kill", SIGKILL}}) {
    SCOPED_TRACE(how);
    startRecords();
    const CommandResult run =
        runRecording(THREE_THEN_PROGRAM " " + std::string(how));
    EXPECT_EQ(run.status, 128 + signal);
    const RecordLines lines = readLines();
    ASSERT_EQ(lines.records.size(), 3U);
    EXPECT_EQ(lines.records[2].chars, "third");
  }
}

// Threads started together: every record whole, every seq once, every
// String numbered once and destroyed under its number.
TEST_P(RecordsFileWaysTest, ThreadsStartedTogetherKeepRecordsWhole) {
  runRecording(RECORDS_CASES_PROGRAM " threads 8 >/dev/null");
  const RecordLines lines = readLines();
  // 8 threads x 50 rounds x (2 constructors, 8 reads, 2 destructors).
  ASSERT_EQ(lines.records.size(), 8U * 50 * 12);
  EXPECT_EQ(expectEveryProcessWhole(lines, lines.records.size()), 1U);
  std::map<unsigned long long, int> alive;
  for (const Record &record : lines.records) {
    const std::string &member = record.member;
    if (member == "constructor" || member == "copy_constructor") {
      EXPECT_EQ(alive[record.object]++, 0) << record;
    } else if (member == "destructor") {
      EXPECT_EQ(alive[record.object]--, 1) << record;
    }
  }
  EXPECT_EQ(alive.size(), 8U * 50 * 2);
}

// A child made by fork() goes on recording into the same file as its
// parent, under its own pid, each process's records whole.
TEST_P(RecordsFileWaysTest, ForkedChildRecordsBesideItsParent) {
  const CommandResult run = runRecording(FORK_CHILD_PROGRAM);
  EXPECT_EQ(run.status, 0);
  const RecordLines lines = readLines();
  std::map<long, std::multiset<std::string>> charsOf;
  for (const Record &record : lines.records) {
    charsOf[record.pid].insert(record.chars);
  }
  ASSERT_EQ(charsOf.size(), 2U);
  // Each process destroys the String built before the fork.
  const std::multiset<std::string> parent{"before", "before", "parent-after",
                                          "parent-after"};
  const std::multiset<std::string> child{"before", "child", "child"};
  const bool parentFirst = charsOf.begin()->second == parent;
  EXPECT_EQ(charsOf.begin()->second, parentFirst ? parent : child);
  EXPECT_EQ(charsOf.rbegin()->second, parentFirst ? child : parent);
}

// Processes started separately, at once, with the same variable: none
// overwrites another's records.
TEST_P(RecordsFileWaysTest, ProcessesStartedSeparatelyLoseNothing) {
  const std::string program = "'" MANY_STRINGS_PROGRAM "' 200 >/dev/null";
  const CommandResult run = runRecording(
      "sh -c \"" + program + " & " + program + " & " + program + " & wait\"");
  EXPECT_EQ(run.status, 0) << run.err;
  const RecordLines lines = readLines();
  ASSERT_EQ(lines.records.size() % 3, 0U);
  EXPECT_EQ(expectEveryProcessWhole(lines, lines.records.size() / 3), 3U);
}

// A records file that cannot take more is reported once, with its reason,
// and the program goes on as without records: the device that is always
// full, where records are appended, and a file limit the mapping cannot
// grow past. 32 threads make 6,400 records, more than the limit holds
// however short an optimised build's stacks are.
TEST_P(RecordsFileWaysTest, FileThatCannotGrowIsReportedOnce) {
  const bool mapped = GetParam() == Way::mapped;
  const std::string path = mapped ? records : "/dev/full";
  // 2048 blocks: 1 MiB as sh counts them, in 512 bytes, the first chunk.
  // Growing past it raises SIGXFSZ, which must not end the program.
  const std::string limit = mapped ? "ulimit -f 2048; " : "";
  const CommandResult run = runCommand(limit + "TRACED_STRING_EVENTS='" + path +
                                           "' timeout -s KILL 30 " +
                                           RECORDS_CASES_PROGRAM " threads 32",
                                       directory);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, complaint(path, mapped ? "File too large"
                                            : "No space left on device"));
  if (mapped) {
    // What was written before is whole.
    EXPECT_GT(readLines().records.size(), 1000U);
  }
}

// Under a file size limit below what the first records need, the program
// runs as without records: one complaint, never SIGXFSZ. 500 blocks, as
// sh counts them, hold no mapped file's first mebibyte, and appended
// records reach them within the first few hundred Strings.
TEST_P(RecordsFileWaysTest, FileSizeLimitNeverEndsTheProgram) {
  const CommandResult run = runCommand(
      "ulimit -f 500; TRACED_STRING_EVENTS='" + records +
          "' timeout -s KILL 30 " MANY_STRINGS_PROGRAM " 2000 >/dev/null",
      directory);
  EXPECT_EQ(run.status, 0);
  if (GetParam() == Way::mapped) {
    EXPECT_EQ(run.err, complaint(records, "File too large"));
  } else {
    // A write cut short at the limit, or one refused past it.
    EXPECT_TRUE(run.err == complaint(records, "No space left on device") ||
                run.err == complaint(records, "File too large"))
        << run.err;
  }
}

// A program that closes every descriptor above 2 and then opens a file of
// its own gets the records file's number for it. Its file must stay as it
// was: appended, no record goes into it; through the mapping, the file is
// never grown nor mapped, though 20,000 Strings need more than the first
// mebibyte. One complaint, and the program goes on.
TEST_P(RecordsFileWaysTest, RecordsNeverGoIntoTheProgramsOwnFile) {
  const std::string own = directory + "/own";
  std::ofstream(own) << "8 bytes!";
  const CommandResult run = runRecording(RECORDS_FAULTS_PROGRAM " own_file '" +
                                         own + "' 20000 >/dev/null");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, complaint(records, "the program closed the records "
                                        "file's descriptor"));
  EXPECT_EQ(fileContent(own), "8 bytes!");
  const RecordLines lines = readLines();
  ASSERT_FALSE(lines.records.empty());
  EXPECT_EQ(lines.records[0].chars, "first");
}

// A fork() in a signal handler that interrupts a record, a fork() while
// another thread makes the process's first record, and one while that
// thread registers an exit function for its first trace line: neither the
// forking process nor its child waits for ever, with records or, where the
// variable is unset, without.
TEST_P(RecordsFileWaysTest, ForksAtAwkwardMomentsNeverHang) {
  for (const char *how :
       {"fork_in_handler", "fork_at_first", "fork_in_registration"}) {
    SCOPED_TRACE(how);
    const std::string command =
        RECORDS_FAULTS_PROGRAM " " + std::string(how) + " >/dev/null";
    const CommandResult alone = runCommand(
        "env -u TRACED_STRING_EVENTS timeout -s KILL 30 " + command, directory);
    EXPECT_EQ(alone.status, 0) << alone.err;
    startRecords();
    const CommandResult run = runRecording(command);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
}

// A signal's handler leaves a record with siglongjmp, and a new thread
// then builds a String: it never waits for ever for the lock that the
// record left held (through the mapping, where a handler runs inside a
// record; appended, where none does, the same program runs as well).
TEST_P(RecordsFileWaysTest, JumpOutOfARecordLeavesNoThreadWaiting) {
  const CommandResult run =
      runRecording(RECORDS_FAULTS_PROGRAM " jump_then_thread >/dev/null");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const RecordLines lines = readLines();
  EXPECT_EQ(std::count_if(
                lines.records.begin(), lines.records.end(),
                [](const Record &record) { return record.chars == "thread"; }),
            200);
}

// A signal handler builds Strings while the thread it interrupts reads
// characters, each read making a record: on the thread's stack, on a stack
// of its own, and jumping back out of the handler. The program must end
// as it does without records, its records whole, and every String the
// handlers built must have its records: appended, a record holds the
// handler back until it is written; through the mapping, the handler runs
// inside the record, and its calls are kept and written after it. Appended,
// seq has no gap; through the mapping, a record left by a jump once its
// seq was taken leaves one.
TEST_P(RecordsFileWaysTest, SignalHandlersBuildingStringsNeverHang) {
  const bool appended = GetParam() == Way::appended;
  for (const char *how : {"handler", "altstack", "longjmp"}) {
    SCOPED_TRACE(how);
    startRecords();
    const CommandResult run = runRecording(SIGNAL_STRINGS_PROGRAM " " +
                                           std::string(how) + " >/dev/null");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "handled 400\n");
    const RecordLines lines = readLines();
    std::map<std::string, int> inHandlers;
    unsigned long long lastSeq = 0;
    for (const Record &record : lines.records) {
      EXPECT_GT(record.seq, lastSeq) << record;
      if (appended) {
        EXPECT_EQ(record.seq, lastSeq + 1) << record;
      }
      lastSeq = record.seq;
      if (record.chars == "signal") {
        ++inHandlers[record.member];
      }
    }
    EXPECT_EQ(inHandlers["constructor"], 400);
    EXPECT_EQ(inHandlers["destructor"], 400);
  }
}

// The same run gives the same lines either way, but for the pid and the
// recorder number.
TEST_P(RecordsFileWaysTest, DemoRecordsReadTheSameEitherWay) {
  const std::string appended = directory + "/appended.jsonl";
  runCommand("TRACED_STRING_EVENTS='" + appended + "' " DEMO_PROGRAM,
             directory);
  runRecording(DEMO_PROGRAM);
  const RecordLines expected = parseRecordLines(fileContent(appended));
  const RecordLines lines = readLines();
  ASSERT_EQ(lines.records.size(), expected.records.size());
  ASSERT_EQ(lines.modules.size(), expected.modules.size());
  // Each run is a process, and a program, of its own, its one thread
  // numbered as the process.
  const auto withoutProcess = [](const Record &record) {
    std::string text = record.text;
    for (const char *name : {"pid", "recorder", "thread"}) {
      const std::string key = ",\"" + std::string(name) + "\":";
      const std::size_t at = text.find(key);
      if (at != std::string::npos) {
        text.erase(at, text.find(',', at + 1) - at);
      }
    }
    return text;
  };
  for (std::size_t i = 0; i < lines.records.size(); ++i) {
    EXPECT_EQ(withoutProcess(lines.records[i]),
              withoutProcess(expected.records[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, RecordsFileWaysTest,
                         ::testing::Values(Way::appended, Way::mapped), nameOf);

} // namespace
