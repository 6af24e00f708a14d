// The run records that programs leave when TRACED_STRING_EVENTS names a
// file: one whole JSON line per trace line, each naming its String.
#include "RunCommand.h"
#include "TestPrograms.h"

#include "Records.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using traced_string::records::nameOf;
using viewer::Record;

struct Expected {
  const char *member;
  unsigned long long object;
  unsigned long long other; ///< 0: no "other"
};

// The demo's 34 trace lines: s1 is String 1, s2 is 2, s3 is 3, the working
// String of operator+ is 4 and its result 5.
const Expected kDemoRecords[] = {
    {"constructor", 1, 0},         {"constructor", 2, 0},
    {"default_constructor", 3, 0}, {"concatenation", 1, 2},
    {"length_constructor", 4, 0},  {"subscript", 4, 0},
    {"subscript", 4, 0},           {"subscript", 4, 0},
    {"const_subscript", 2, 0},     {"subscript", 4, 0},
    {"const_subscript", 2, 0},     {"subscript", 4, 0},
    {"const_subscript", 2, 0},     {"subscript", 4, 0},
    {"subscript", 4, 0},           {"copy_constructor", 5, 4},
    {"const_subscript", 4, 0},     {"const_subscript", 4, 0},
    {"const_subscript", 4, 0},     {"const_subscript", 4, 0},
    {"const_subscript", 4, 0},     {"const_subscript", 4, 0},
    {"destructor", 4, 0},          {"assignment", 3, 5},
    {"const_subscript", 5, 0},     {"const_subscript", 5, 0},
    {"const_subscript", 5, 0},     {"const_subscript", 5, 0},
    {"const_subscript", 5, 0},     {"const_subscript", 5, 0},
    {"destructor", 5, 0},          {"destructor", 3, 0},
    {"destructor", 2, 0},          {"destructor", 1, 0},
};

class RunRecordsTest : public ::testing::Test {
protected:
  void SetUp() override {
    directory = freshDirectory("run_records_");
    records = directory + "/records.jsonl";
  }

  /// Runs \p program with its records going to records.
  CommandResult runRecording(const std::string &program) {
    return runCommand("TRACED_STRING_EVENTS='" + records + "' " + program,
                      directory);
  }

  /// The records, read as traced-string-view reads them; every line must
  /// be a whole record.
  std::vector<Record> readRecords() const {
    std::istringstream text(fileContent(records));
    viewer::Records read = viewer::readRecords(text);
    EXPECT_EQ(read.problems, std::vector<std::string>());
    return read.records;
  }

  std::string directory;
  std::string records;
};

TEST_F(RunRecordsTest, DemoNumbersItsFiveStrings) {
  const CommandResult run = runRecording(DEMO_PROGRAM);
  EXPECT_EQ(run.out, fileContent(TRANSCRIPT));
  EXPECT_EQ(run.err, "");

  const std::vector<Record> lines = readRecords();
  ASSERT_EQ(lines.size(), std::size(kDemoRecords));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    const Expected &expected = kDemoRecords[i];
    EXPECT_EQ(lines[i].seq, i + 1);
    EXPECT_EQ(nameOf(lines[i].member), expected.member);
    EXPECT_EQ(lines[i].object, expected.object);
    if (expected.other != 0) {
      EXPECT_EQ(lines[i].other, expected.other);
    } else {
      EXPECT_FALSE(lines[i].other.has_value());
    }
  }
  // Characters survive as bytes: the working String starts as six NULs.
  EXPECT_EQ(lines[4].chars, std::string(6, '\0'));
  EXPECT_EQ(lines[15].chars, "aaabbb");

  struct stat status {};
  ASSERT_EQ(stat(records.c_str(), &status), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777U, 0644U & ~mask);
}

TEST_F(RunRecordsTest, RecordsOutliveAnAbort) {
  const CommandResult run = runRecording(THREE_THEN_PROGRAM " abort");
  EXPECT_EQ(run.status, 128 + SIGABRT);
  EXPECT_EQ(run.out, ""); // the trace lines never left std::cout's buffer
  EXPECT_EQ(readRecords().size(), 3U);
}

TEST_F(RunRecordsTest, StringsOutsideMainAreNumberedToo) {
  runRecording(STATIC_STRINGS_PROGRAM);
  const std::vector<Record> lines = readRecords();
  ASSERT_EQ(lines.size(), 4U);
  const std::pair<const char *, unsigned> expected[] = {{"constructor", 1},
                                                        {"constructor", 2},
                                                        {"destructor", 2},
                                                        {"destructor", 1}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(nameOf(lines[i].member), expected[i].first);
    EXPECT_EQ(lines[i].object, expected[i].second);
  }
}

TEST_F(RunRecordsTest, ThreadsNeverInterleaveRecords) {
  runRecording(THREADED_STRINGS_PROGRAM " >/dev/null");
  const std::vector<Record> lines = readRecords(); // each line whole
  std::set<unsigned long long> seqs;
  std::set<unsigned long long> built;
  for (const Record &line : lines) {
    seqs.insert(line.seq);
    if (traced_string::records::isConstructor(line.member)) {
      EXPECT_TRUE(built.insert(line.object).second)
          << "number " << line.object << " given twice";
    }
  }
  // 4 threads x 200 rounds x (2 constructors, 8 reads, 2 destructors).
  ASSERT_EQ(lines.size(), 4U * 200 * 12);
  EXPECT_EQ(seqs.size(), lines.size());
  EXPECT_EQ(*seqs.rbegin(), lines.size());
  EXPECT_EQ(built.size(), 4U * 200 * 2);
}

TEST_F(RunRecordsTest, PathThatCannotBeWrittenIsReportedOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {directory + "/missing/records.jsonl", "No such file or directory"},
      {directory, "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const auto &[path, reason] : cases) {
    SCOPED_TRACE(path);
    const CommandResult run = runCommand(
        "TRACED_STRING_EVENTS='" + path + "' " DEMO_PROGRAM, directory);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, fileContent(TRANSCRIPT));
    const std::string expected =
        "traced_string: cannot write run records to \"" + path +
        "\": " + reason + '\n'; // NOLINT(*-string-concatenation)
    EXPECT_EQ(run.err, expected);
  }
}

} // namespace
