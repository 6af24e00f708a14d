// The run records where the program around them is unusual: it forks beside
// a busy thread, names a FIFO or a long path, closes its standard output,
// starts other programs, fails to allocate, or writes from threads started
// together. The records must stay whole, and the program must run as it
// would without them.
#include "RecordLines.h"
#include "RunCommand.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

/// What the library writes on standard error when it cannot keep records.
std::string complaint(const std::string &path, const std::string &reason) {
  return "traced_string: cannot write run records to \"" + path +
         "\": " + reason + "\n";
}

class RecordsRobustnessTest : public ::testing::Test {
protected:
  void SetUp() override {
    directory = freshDirectory("records_robustness_");
    records = directory + "/records.jsonl";
  }

  /// Runs \p command with its records going to \p path (records by
  /// default), killed after 30 seconds if it has not ended.
  CommandResult runRecording(const std::string &command,
                             const std::string &path = "") {
    return runCommand("TRACED_STRING_EVENTS='" +
                          (path.empty() ? records : path) +
                          "' timeout -s KILL 30 " + command,
                      directory);
  }

  RecordLines readLines() const {
    return parseRecordLines(fileContent(records));
  }

  std::string directory;
  std::string records;
};

// A thread writes records while the main thread forks: the child must never
// wait for a lock that the busy thread held at the fork.
TEST_F(RecordsRobustnessTest, ForkBesideARecordingThreadNeverHangs) {
  const CommandResult run =
      runRecording(FORK_BESIDE_THREAD_PROGRAM " >/dev/null");
  ASSERT_EQ(run.status, 0) << run.err;
  // Each child describes its modules again, for its pid: reading the
  // lines checks that every frame's module was described by its process.
  const RecordLines lines = readLines();
  const long parent = lines.records.at(0).pid;
  std::set<long> children;
  unsigned long long lastParentNumber = 0;
  for (const Record &record : lines.records) {
    if (record.pid == parent) {
      lastParentNumber = record.object;
    } else if (record.member == "constructor") {
      // The child's numbers go on from the parent's at the fork.
      EXPECT_TRUE(children.insert(record.pid).second);
      EXPECT_GT(record.object, 1U);
      EXPECT_LE(record.object, lastParentNumber + 2) << record;
    }
  }
  EXPECT_EQ(children.size(), 50U);
}

// A FIFO as the records file: refused, without blocking or SIGPIPE,
// whether or not a reader has it open.
TEST_F(RecordsRobustnessTest, FifosAreRefused) {
  const struct {
    const char *name;
    const char *setup;
    const char *reason;
  } cases[] = {
      {"without a reader", "", "No such device or address"},
      {"with a reader", "exec 3<>fifo && ",
       "neither a regular file nor a character device"},
  };
  for (const auto &fifoCase : cases) {
    SCOPED_TRACE(fifoCase.name);
    const CommandResult run = runCommand(
        "cd '" + directory + "' && rm -f fifo && mkfifo fifo && " +
            fifoCase.setup +
            "TRACED_STRING_EVENTS=fifo timeout -s KILL 30 " DEMO_PROGRAM,
        directory);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, fileContent(TRANSCRIPT));
    EXPECT_EQ(run.err, complaint("fifo", fifoCase.reason));
  }
}

// With standard output closed, the records file must not take its
// descriptor, or the trace would land in it.
TEST_F(RecordsRobustnessTest, ClosedStandardOutputLeavesOnlyRecords) {
  runRecording(DEMO_PROGRAM " >&-");
  const RecordLines lines = readLines(); // every line a whole JSON object
  EXPECT_EQ(lines.records.size(), 34U);
}

TEST_F(RecordsRobustnessTest, LongPathComplaintEndsWithItsReason) {
  const std::string path = directory + "/" + std::string(5000, 'p');
  const CommandResult run = runRecording(DEMO_PROGRAM, path);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, fileContent(TRANSCRIPT));
  const std::string prefix =
      "traced_string: cannot write run records to \"" + directory + "/ppp";
  const std::string suffix = "ppp\": File name too long\n";
  EXPECT_EQ(run.err.rfind(prefix, 0), 0U) << run.err;
  ASSERT_GT(run.err.size(), suffix.size());
  EXPECT_EQ(run.err.substr(run.err.size() - suffix.size()), suffix);
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
  EXPECT_NE(run.err.find("p...p"), std::string::npos) << run.err;
}

// Each byte is written as the character of its value and read back as it.
TEST_F(RecordsRobustnessTest, EveryByteRoundTrips) {
  runRecording(RECORDS_CASES_PROGRAM " bytes");
  const RecordLines lines = readLines();
  ASSERT_EQ(lines.records.size(), 2U);
  EXPECT_EQ(lines.records[0].chars, "\"\\\x01\xb9\xff");
  EXPECT_NE(fileContent(records).find(R"("chars":"\"\\\u0001\u00b9\u00ff")"),
            std::string::npos);
}

// A C string of 70000 characters: the count keeps its low 16 bits, the
// record its first 64 characters.
TEST_F(RecordsRobustnessTest, LongCStringIsCountedAndCut) {
  runRecording(RECORDS_CASES_PROGRAM " long >/dev/null");
  const RecordLines lines = readLines();
  ASSERT_EQ(lines.records.size(), 2U);
  EXPECT_EQ(lines.records[0].count, 70000U % 65536);
  EXPECT_EQ(lines.records[0].chars, std::string(64, 'x'));
}

// Two runs append to one file; each numbers its own records and describes
// its own modules.
TEST_F(RecordsRobustnessTest, RunsAppendToOneFile) {
  runRecording(DEMO_PROGRAM);
  runRecording(DEMO_PROGRAM);
  const RecordLines lines = readLines();
  ASSERT_EQ(lines.records.size(), 68U);
  for (std::size_t i = 0; i < lines.records.size(); ++i) {
    EXPECT_EQ(lines.records[i].seq, i % 34 + 1);
  }
  EXPECT_NE(lines.records.front().pid, lines.records.back().pid);
}

TEST_F(RecordsRobustnessTest, FileModeIs0644LessTheUmask) {
  const std::pair<const char *, unsigned> cases[] = {{"0", 0644U},
                                                     {"027", 0640U}};
  for (const auto &[mask, mode] : cases) {
    SCOPED_TRACE(mask);
    std::remove(records.c_str());
    runCommand(std::string("umask ") + mask + " && TRACED_STRING_EVENTS='" +
                   records + "' " DEMO_PROGRAM,
               directory);
    struct stat status {};
    ASSERT_EQ(stat(records.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777U, mode);
  }
}

// A program started by one that records inherits no descriptor of the
// records file.
TEST_F(RecordsRobustnessTest, StartedProgramsInheritNoRecordsFile) {
  const CommandResult run = runRecording(
      RECORDS_CASES_PROGRAM " exec /bin/sh -c 'for f in /proc/$$/fd/*; do "
                            "readlink \"$f\"; done; exit 0'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("/dev/null"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("records.jsonl"), std::string::npos) << run.out;
  EXPECT_EQ(readLines().records.size(), 1U);
}

// The record goes first and by itself: a failed std::cout does not stop it.
TEST_F(RecordsRobustnessTest, RecordsOutliveAFailedStandardOutput) {
  const CommandResult run = runRecording(RECORDS_CASES_PROGRAM " failed_cout");
  EXPECT_EQ(run.out, "");
  const RecordLines lines = readLines();
  ASSERT_EQ(lines.records.size(), 2U);
  EXPECT_EQ(lines.records[0].chars, "unseen");
}

// Threads started together: every record whole, every seq once, every
// String numbered once and destroyed under its number.
TEST_F(RecordsRobustnessTest, ThreadsStartedTogetherKeepRecordsWhole) {
  runRecording(RECORDS_CASES_PROGRAM " threads 8 >/dev/null");
  const RecordLines lines = readLines();
  // 8 threads x 50 rounds x (2 constructors, 8 reads, 2 destructors).
  ASSERT_EQ(lines.records.size(), 8U * 50 * 12);
  std::set<unsigned long long> seqs;
  std::map<unsigned long long, int> alive;
  for (const Record &record : lines.records) {
    EXPECT_TRUE(seqs.insert(record.seq).second);
    const std::string &member = record.member;
    if (member == "constructor" || member == "copy_constructor") {
      EXPECT_EQ(alive[record.object]++, 0) << record;
    } else if (member == "destructor") {
      EXPECT_EQ(alive[record.object]--, 1) << record;
    }
  }
  EXPECT_EQ(*seqs.rbegin(), lines.records.size());
  EXPECT_EQ(alive.size(), 8U * 50 * 2);
}

// Whatever the threads, a file that fails is reported once, and the
// program goes on.
TEST_F(RecordsRobustnessTest, DeviceFullIsReportedOnceAcrossThreads) {
  const CommandResult run =
      runRecording(RECORDS_CASES_PROGRAM " threads 8", "/dev/full");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, complaint("/dev/full", "No space left on device"));
}

TEST_F(RecordsRobustnessTest, EmptyVariableKeepsNoRecordsAndSaysNothing) {
  const CommandResult run = runCommand(
      "TRACED_STRING_EVENTS= " DEMO_PROGRAM " && ls -A '" + directory + "'",
      directory);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, fileContent(TRANSCRIPT) + "command.err\ncommand.out\n");
}

TEST_F(RecordsRobustnessTest, AllocationFailureIsReported) {
  const CommandResult run = runRecording(RECORDS_ALLOCATION_FAILURE_PROGRAM);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, complaint(records, "Cannot allocate memory"));
  EXPECT_EQ(readLines().records.size(), 1U); // the first String's
}

} // namespace
