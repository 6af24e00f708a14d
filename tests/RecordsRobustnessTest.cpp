// The run records where the program around them is unusual: it forks beside
// a busy thread, names a FIFO or a long path, closes its standard
// descriptors, starts other programs, fails to allocate, builds Strings
// in signal handlers or in an allocation that a record makes, cancels a
// thread that records, or records on a small stack. The records must stay
// whole, and the program must run as it would without them.
#include "RecordLines.h"
#include "RunCommand.h"
#include "TestPrograms.h"

#include <traced_string/MappedRecordsFile.h>

#include <gtest/gtest.h>
#include <traced_string/TraceLines.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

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

  /// Runs \p command, its standard output discarded and killed after 10
  /// seconds if it has not ended, first without records, where it must exit
  /// 0, then with them, going to a records file of their own.
  CommandResult runWithoutThenWithRecords(const std::string &command) {
    const std::string bounded = "timeout -s KILL 10 " + command + " >/dev/null";
    const CommandResult alone = runCommand(bounded, directory);
    EXPECT_EQ(alone.status, 0) << "without records: " << alone.err;
    std::remove(records.c_str());
    return runCommand("TRACED_STRING_EVENTS='" + records + "' " + bounded,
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

// Whichever of the standard descriptors is closed, the records file takes
// none of them: each stays closed, as the program left it.
TEST_F(RecordsRobustnessTest, ClosedStandardDescriptorsStayClosed) {
  for (const char *closing : {"0<&-", "1>&-", "2>&-", "0<&- 1>&- 2>&-"}) {
    SCOPED_TRACE(closing);
    std::remove(records.c_str());
    const CommandResult run =
        runRecording(RECORDS_CASES_PROGRAM " closed " + std::string(closing));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readLines().records.size(), 2U);
  }
}

// A path is shown whole up to 4096 bytes (PATH_MAX); a longer one loses
// its middle, 2046 bytes kept on each side of "...", and the line still
// ends with its reason.
TEST_F(RecordsRobustnessTest, LongPathComplaintEndsWithItsReason) {
  for (const std::size_t length : {4095U, 4096U, 4097U, 5000U}) {
    SCOPED_TRACE(length);
    const std::string path =
        directory + "/" + std::string(length - directory.size() - 1, 'p');
    const CommandResult run = runRecording(DEMO_PROGRAM, path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, fileContent(TRANSCRIPT));
    const std::string shown =
        length <= 4096
            ? path
            : path.substr(0, 2046) + "..." + path.substr(path.size() - 2046);
    EXPECT_EQ(run.err, complaint(shown, "File name too long"));
  }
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

// The working String of operator+ is built of NULs, even in a buffer that
// held other characters: its first subscript's record shows what it holds.
TEST_F(RecordsRobustnessTest, LengthConstructorFillsWithNuls) {
  runRecording(RECORDS_CASES_PROGRAM " length >/dev/null");
  const RecordLines lines = readLines();
  const auto working = std::find_if(
      lines.records.begin(), lines.records.end(), [](const Record &record) {
        return record.member == "length_constructor";
      });
  ASSERT_NE(working, lines.records.end());
  EXPECT_EQ(working->count, 100U);
  const auto firstRead =
      std::find_if(working, lines.records.end(), [&](const Record &record) {
        return record.member == "subscript" && record.object == working->object;
      });
  ASSERT_NE(firstRead, lines.records.end());
  EXPECT_EQ(firstRead->offset, 0U);
  EXPECT_EQ(firstRead->chars, std::string(64, '\0'));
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

// A thread cancelled while it reads characters, each read writing a record:
// the cancellation acts as it does without records, at the thread's next
// cancellation point outside the records, and the records say nothing of it.
// The program's trace goes nowhere, so that the thread's only cancellation
// point outside the records is its own pthread_testcancel.
TEST_F(RecordsRobustnessTest, CancelledThreadEndsAsWithoutRecords) {
  const CommandResult run =
      runWithoutThenWithRecords(RECORDS_CASES_PROGRAM " cancel");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_GT(readLines().records.size(), 100U);
}

// A thread with a 16 KiB stack builds a String after a plugin is loaded, so
// that the records read their module table again on it: they must need
// only a little of its stack, as the String itself does.
TEST_F(RecordsRobustnessTest, SmallStackHoldsARecord) {
  const CommandResult run = runWithoutThenWithRecords(
      RECORDS_CASES_PROGRAM " small_stack " WALK_PLUGIN_256);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const RecordLines lines = readLines();
  ASSERT_EQ(lines.records.size(), 4U);
  EXPECT_EQ(lines.records[1].chars, "small stack");
}

// A String built while its thread is making a record, by an allocation
// the record makes: its records are left out, without waiting for the
// lock the thread holds, and their seqs are skipped.
TEST_F(RecordsRobustnessTest, RecordAskedForWhileMakingOneIsLeftOut) {
  const CommandResult run = runRecording(REENTRANT_RECORD_PROGRAM);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Six trace lines: the inner String's two among the outer's four.
  const std::string constructor = traced_string::trace::kFromCString;
  const std::string destructor = traced_string::trace::kDestructor;
  EXPECT_EQ(run.out, constructor + constructor + destructor + constructor +
                         destructor + destructor);
  const RecordLines lines = readLines();
  const std::pair<unsigned, const char *> expected[] = {
      {1, "first"}, {4, "second"}, {5, "second"}, {6, "first"}};
  ASSERT_EQ(lines.records.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(lines.records[i].seq, expected[i].first);
    EXPECT_EQ(lines.records[i].chars, expected[i].second);
  }
}

// Through the mapping, the same String's records are kept and written
// after the record being made, with the next seqs: its characters and
// count as they were, and its caller as its stack.
TEST_F(RecordsRobustnessTest, RecordAskedForWhileMakingOneIsKeptWhenMapped) {
  ASSERT_TRUE(traced_string::records::createMappedRecords(records));
  const CommandResult run = runRecording(REENTRANT_RECORD_PROGRAM);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(traced_string::records::convertMappedRecords(records));
  const RecordLines lines = readLines();
  const std::pair<const char *, const char *> expected[] = {
      {"constructor", "first"},  {"constructor", "second"},
      {"constructor", "inside"}, {"destructor", "inside"},
      {"destructor", "second"},  {"destructor", "first"}};
  ASSERT_EQ(lines.records.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(lines.records[i]);
    EXPECT_EQ(lines.records[i].seq, i + 1);
    EXPECT_EQ(lines.records[i].member, expected[i].first);
    EXPECT_EQ(lines.records[i].chars, expected[i].second);
    EXPECT_EQ(lines.records[i].count, lines.records[i].chars.size());
    if (lines.records[i].chars == "inside") {
      EXPECT_EQ(lines.records[i].stack.size(), 1U);
    } else {
      EXPECT_GT(lines.records[i].stack.size(), 1U);
    }
  }
}

// A signal's handler calls exit() while its thread makes a record through
// the mapping: the record it interrupted never ends, but the static
// String's destructor, which exit() runs in the handler, is recorded.
// Ten runs, since the handler does not always come inside a record.
TEST_F(RecordsRobustnessTest, ExitInAHandlerKeepsTheStaticDestructor) {
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE(run);
    std::remove(records.c_str());
    ASSERT_TRUE(traced_string::records::createMappedRecords(records));
    const CommandResult ended =
        runRecording(RECORDS_FAULTS_PROGRAM " exit_in_handler");
    EXPECT_EQ(ended.status, 0) << ended.err;
    ASSERT_TRUE(traced_string::records::convertMappedRecords(records));
    const RecordLines lines = readLines();
    ASSERT_FALSE(lines.records.empty());
    EXPECT_EQ(lines.records.back().member, "destructor");
    EXPECT_EQ(lines.records.back().chars, "static");
  }
}

// Another process cuts the mapped records file to 64 bytes while the
// program records: the program goes on as without records, without
// SIGBUS, and says once that its records stop.
TEST_F(RecordsRobustnessTest, MappedFileCutShortNeverEndsTheProgram) {
  const CommandResult alone = runCommand(
      "env -u TRACED_STRING_EVENTS " RECORDS_FAULTS_PROGRAM " cut_short",
      directory);
  EXPECT_EQ(alone.status, 0) << alone.err;
  ASSERT_TRUE(traced_string::records::createMappedRecords(records));
  const CommandResult run = runRecording(RECORDS_FAULTS_PROGRAM " cut_short");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, alone.out);
  EXPECT_EQ(run.err,
            complaint(records, "the records file was cut short by another "
                               "process"));
}

// A mapped header whose `end` no writer left, past the file or so far on
// that adding a slot would wrap: records stop with one complaint, the
// program runs as without them, and the file is neither grown nor
// written past its end.
TEST_F(RecordsRobustnessTest, CorruptMappedEndStopsRecords) {
  for (const std::uint64_t end :
       {~std::uint64_t{0} - 15, std::uint64_t{1} << 32U}) {
    SCOPED_TRACE(end);
    std::remove(records.c_str());
    ASSERT_TRUE(traced_string::records::createMappedRecords(records));
    const int fd = open(records.c_str(), O_WRONLY); // NOLINT
    ASSERT_EQ(pwrite(fd, &end, sizeof end, 8),
              static_cast<ssize_t>(sizeof end));
    close(fd);
    const CommandResult run = runRecording(DEMO_PROGRAM);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, fileContent(TRANSCRIPT));
    EXPECT_EQ(run.err, complaint(records, "the mapped header's end lies past "
                                          "the file"));
    struct stat status {};
    ASSERT_EQ(stat(records.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 64);
  }
}

// Two copies of the library under one pid: a program and a plugin linked
// to the static library, and a program and the one it exec'd. Each numbers
// its Strings and its modules from 1, and writes a recorder number of its
// own in its records and module lines, by which a reader tells them apart
// (this test's reader checks each copy's modules on their own).
TEST_F(RecordsRobustnessTest, EachCopyOfTheLibraryWritesItsOwnRecorder) {
  const struct {
    const char *name;
    std::string command;
    const char *first;
    const char *second;
  } cases[] = {
      {"plugin", RECORDS_FAULTS_PROGRAM " plugin " STRING_PLUGIN, "host1",
       "plugin"},
      {"exec", RECORDS_CASES_PROGRAM " exec " RECORDS_CASES_PROGRAM " bytes",
       "before exec", "\"\\\x01\xb9\xff"},
  };
  for (const auto &copies : cases) {
    SCOPED_TRACE(copies.name);
    std::remove(records.c_str());
    const CommandResult run = runRecording(copies.command + " >/dev/null");
    ASSERT_EQ(run.status, 0) << run.err;
    const RecordLines lines = readLines();
    std::map<std::string, const Record *> built;
    std::set<long> pids;
    for (const Record &record : lines.records) {
      pids.insert(record.pid);
      if (record.member == "constructor") {
        built[record.chars] = &record;
      }
    }
    EXPECT_EQ(pids.size(), 1U);
    ASSERT_EQ(built.count(copies.first), 1U);
    ASSERT_EQ(built.count(copies.second), 1U);
    const Record &first = *built[copies.first];
    const Record &second = *built[copies.second];
    EXPECT_EQ(first.object, 1U);
    EXPECT_EQ(second.object, 1U);
    EXPECT_NE(first.recorder, second.recorder);
    std::set<unsigned long long> describing;
    for (const ModuleLine &module : lines.modules) {
      describing.insert(module.recorder);
    }
    EXPECT_EQ(describing,
              (std::set<unsigned long long>{first.recorder, second.recorder}));
  }
}

TEST_F(RecordsRobustnessTest, AllocationFailureIsReported) {
  const CommandResult run = runRecording(RECORDS_ALLOCATION_FAILURE_PROGRAM);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, complaint(records, "Cannot allocate memory"));
  EXPECT_EQ(readLines().records.size(), 1U); // the first String's
}

} // namespace
