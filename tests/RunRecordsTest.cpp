// The run records that programs leave when TRACED_STRING_EVENTS names a
// file: one whole JSON line per trace line, each naming its String and the
// call stack it was called from, after the lines describing the modules
// that stack names.
#include "RecordLines.h"
#include "RunCommand.h"
#include "TestPrograms.h"

#include <traced_string/MappedRecordsFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

struct Expected {
  const char *member;
  unsigned long long object;
  unsigned long long other; ///< 0: no "other"
  int offset;               ///< -1: no "offset"
};

// The demo's 34 trace lines: s1 is String 1, s2 is 2, s3 is 3, the working
// String of operator+ is 4 and its result 5.
const Expected kDemoRecords[] = {
    {"constructor", 1, 0, -1},
    {"constructor", 2, 0, -1},
    {"default_constructor", 3, 0, -1},
    {"concatenation", 1, 2, -1},
    {"length_constructor", 4, 0, -1},
    {"subscript", 4, 0, 0},
    {"subscript", 4, 0, 1},
    {"subscript", 4, 0, 2},
    {"const_subscript", 2, 0, 0},
    {"subscript", 4, 0, 3},
    {"const_subscript", 2, 0, 1},
    {"subscript", 4, 0, 4},
    {"const_subscript", 2, 0, 2},
    {"subscript", 4, 0, 5},
    {"subscript", 4, 0, 6},
    {"copy_constructor", 5, 4, -1},
    {"const_subscript", 4, 0, 0},
    {"const_subscript", 4, 0, 1},
    {"const_subscript", 4, 0, 2},
    {"const_subscript", 4, 0, 3},
    {"const_subscript", 4, 0, 4},
    {"const_subscript", 4, 0, 5},
    {"destructor", 4, 0, -1},
    {"assignment", 3, 5, -1},
    {"const_subscript", 5, 0, 0},
    {"const_subscript", 5, 0, 1},
    {"const_subscript", 5, 0, 2},
    {"const_subscript", 5, 0, 3},
    {"const_subscript", 5, 0, 4},
    {"const_subscript", 5, 0, 5},
    {"destructor", 5, 0, -1},
    {"destructor", 3, 0, -1},
    {"destructor", 2, 0, -1},
    {"destructor", 1, 0, -1},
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

  /// The records, without the module lines; every line must be whole.
  std::vector<Record> readRecords() const {
    return parseRecordLines(fileContent(records)).records;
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
    EXPECT_EQ(lines[i].member, expected.member);
    EXPECT_EQ(lines[i].object, expected.object);
    EXPECT_EQ(lines[i].text.find("\"type\""), std::string::npos);
    if (expected.other != 0) {
      EXPECT_EQ(lines[i].other, expected.other);
    } else {
      EXPECT_FALSE(lines[i].other.has_value());
    }
    // A subscript's offset is kept, 0 included; no other record has one.
    EXPECT_EQ(lines[i].offset.has_value(), expected.offset >= 0);
    if (lines[i].offset) {
      EXPECT_EQ(static_cast<long long>(*lines[i].offset), expected.offset);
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

// A MovableString's records name its type, and its moves; a String's name
// none (the demo's, above).
TEST_F(RunRecordsTest, MovableStringsNameTheirTypeAndTheirMoves) {
  const CommandResult run = runRecording(MOVABLE_MOVES_PROGRAM);
  EXPECT_EQ(run.err, "");
  struct MovableExpected {
    const char *member;
    unsigned long long object;
    unsigned long long other; ///< 0: no "other"
    const char *chars;
  };
  // first is 1, second 2, third 3; each move leaves its source empty.
  const MovableExpected expected[] = {
      {"constructor", 1, 0, "abc"},      {"move_constructor", 2, 1, "abc"},
      {"default_constructor", 3, 0, ""}, {"move_assignment", 3, 2, "abc"},
      {"destructor", 3, 0, "abc"},       {"destructor", 2, 0, ""},
      {"destructor", 1, 0, ""},
  };
  const std::vector<Record> lines = readRecords();
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].text);
    EXPECT_EQ(lines[i].member, expected[i].member);
    EXPECT_EQ(lines[i].object, expected[i].object);
    EXPECT_EQ(lines[i].other.value_or(0), expected[i].other);
    EXPECT_EQ(lines[i].chars, expected[i].chars);
    EXPECT_NE(lines[i].text.find(",\"type\":\"MovableString\","),
              std::string::npos);
  }
}

TEST_F(RunRecordsTest, TellsTheDestructorsRunAsAnExceptionUnwinds) {
  // Only the destructor run while the exception unwinds the stack says so;
  // the one run in the handler, once it was caught, does not.
  ASSERT_EQ(runRecording(RECORDS_CASES_PROGRAM " unwinding").status, 0);
  const std::string text = fileContent(records);
  std::vector<std::string> destroyed;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"destructor\"") != std::string::npos) {
      destroyed.push_back(line);
    }
  }
  ASSERT_EQ(destroyed.size(), 2U) << text;
  EXPECT_NE(destroyed[0].find("\"chars\":\"unwound\",\"unwinding\":true"),
            std::string::npos)
      << destroyed[0];
  EXPECT_EQ(destroyed[1].find("unwinding"), std::string::npos) << destroyed[1];
  EXPECT_EQ(text.find("unwinding", text.find("handled")), std::string::npos);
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
    EXPECT_EQ(lines[i].member, expected[i].first);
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
    if (line.member == "constructor" || line.member == "copy_constructor") {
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

/// How many call stacks were walked each way, as walk_counts says after
/// each step it names.
struct Counts {
  unsigned long long learnt = 0;
  unsigned long long unwound = 0;
};

/// The counts in \p err, by the name of the step after which each was said.
std::map<std::string, Counts> countsIn(const std::string &err) {
  std::map<std::string, Counts> counts;
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    std::string learnt;
    std::string unwound;
    Counts read;
    if (words >> name >> learnt >> read.learnt >> unwound >> read.unwound &&
        learnt == "learnt" && unwound == "unwound") {
      counts[name] = read;
    }
  }
  return counts;
}

TEST_F(RunRecordsTest, EveryRecordCarriesItsCallStack) {
  runRecording(DEMO_PROGRAM);
  const RecordLines lines = parseRecordLines(fileContent(records));
  ASSERT_EQ(lines.records.size(), std::size(kDemoRecords));
  const std::string demo = realPath(DEMO_PROGRAM);
  for (const Record &record : lines.records) {
    SCOPED_TRACE(record.text);
    // The caller, and main's caller at least.
    ASSERT_GE(record.stack.size(), 2U);
    EXPECT_LE(record.stack.size(), 32U);
    if (record.member.find("constructor") != std::string::npos) {
      // module and address name the stack's first frame, whole.
      EXPECT_EQ(record.module, record.stack[0].module);
      EXPECT_EQ(record.address, record.stack[0].address);
    } else {
      EXPECT_FALSE(record.module.has_value());
    }
  }
  // s1 is built in the demo itself; the module is described once.
  EXPECT_EQ(lines.records[0].stack[0].module, demo);
  std::set<std::string> paths;
  for (const ModuleLine &module : lines.modules) {
    EXPECT_TRUE(paths.insert(module.path).second) << module;
    EXPECT_EQ(module.path.front(), '/') << module;
  }
}

// At -O0 a copy made by std::vector's growth goes through many frames of
// the standard library; the stack still reaches the function that grows it.
TEST_F(RunRecordsTest, StacksReachTheCodeThatGrowsAVector) {
  const CommandResult symbol =
      runCommand("nm -C -S --defined-only '" GROW_VECTOR_PROGRAM
                 "' | grep ' growWords()$'",
                 directory);
  if (symbol.status != 0) {
    GTEST_SKIP() << "nm cannot list growWords(): " << symbol.err;
  }
  std::istringstream fields(symbol.out);
  std::string start;
  std::string size;
  fields >> start >> size;
  const std::uintptr_t first = std::stoull(start, nullptr, 16);
  const std::uintptr_t last = first + std::stoull(size, nullptr, 16);

  runRecording(GROW_VECTOR_PROGRAM);
  const RecordLines lines = parseRecordLines(fileContent(records));
  ASSERT_GT(lines.records.size(), 20U); // five pushed, and copied as it grows
  const std::string program = realPath(GROW_VECTOR_PROGRAM);
  for (const Record &record : lines.records) {
    bool reached = false;
    for (const StackFrame &frame : record.stack) {
      reached = reached || (frame.module == program && first <= frame.address &&
                            frame.address < last);
    }
    EXPECT_TRUE(reached) << record;
  }
}

/// Each record of \p file as one line of text: its member, its characters
/// and its call stack, each frame named by its module's path. Sorted, since
/// threads record in any order.
std::vector<std::string> callsIn(const std::string &file) {
  std::vector<std::string> calls;
  for (const Record &record : parseRecordLines(fileContent(file)).records) {
    std::ostringstream call;
    call << record.member << " \"" << record.chars << "\" from";
    for (const StackFrame &frame : record.stack) {
      call << ' ' << frame.module << ":0x" << std::hex << frame.address;
    }
    calls.push_back(call.str());
  }
  std::sort(calls.begin(), calls.end());
  return calls;
}

// The steps the library learns walk the very stacks the unwinder walks:
// deep recursion, below a frame whose size changes between calls, in
// std::vector's growth, in signal handlers on the thread's stack and on one
// of their own, and on threads; each three times, to learn, to walk with
// what was learnt, and to check the walk kept for each call site; in a
// program built at -O0 and at -O2. At -O2 most
// walks take the learnt steps; the unwinder alone takes none.
TEST_F(RunRecordsTest, LearntStepsWalkTheStacksTheUnwinderWalks) {
  for (const std::string program :
       {STACK_WALKS_O0_PROGRAM, STACK_WALKS_O2_PROGRAM}) {
    SCOPED_TRACE(program);
    std::vector<std::string> calls[2];
    const char *const ways[] = {"unwinder", "learnt"};
    for (std::size_t way = 0; way < 2; ++way) {
      const std::string file = directory + "/" +
                               program.substr(program.size() - 2) + ways[way] +
                               ".jsonl";
      std::string command = "TRACED_STRING_EVENTS='" + file + "' '";
      command += program + "' " + ways[way] + " >/dev/null";
      const CommandResult run = runCommand(command, directory);
      ASSERT_EQ(run.status, 0) << run.err;
      calls[way] = callsIn(file);
      const Counts counts = countsIn("walks " + run.err)["walks"];
      EXPECT_EQ(counts.learnt + counts.unwound, calls[way].size()) << run.err;
      if (way == 0) {
        EXPECT_EQ(counts.learnt, 0U) << run.err;
      } else if (program == STACK_WALKS_O2_PROGRAM) {
        EXPECT_GT(counts.learnt, counts.unwound) << run.err;
      }
    }
    ASSERT_EQ(calls[0].size(), calls[1].size());
    for (std::size_t i = 0; i < calls[0].size(); ++i) {
      ASSERT_EQ(calls[1][i], calls[0][i]);
    }
    // The deepest recursion fills a whole stack.
    const auto deep = std::find_if(
        calls[0].begin(), calls[0].end(), [](const std::string &call) {
          return call.rfind("constructor \"depth 36\"", 0) == 0;
        });
    ASSERT_NE(deep, calls[0].end());
    EXPECT_EQ(std::count(deep->begin(), deep->end(), ' '), 3 + 32) << *deep;
  }
}

// A second walk from the same call site takes the steps the first learnt:
// the first round's two walks (constructor and destructor) are the
// unwinder's, every later one is taken by learnt steps.
TEST_F(RunRecordsTest, SecondWalkFromACallSiteTakesLearntSteps) {
  const CommandResult run = runRecording(WALK_COUNTS_PROGRAM " again");
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, Counts> counts = countsIn(run.err);
  ASSERT_EQ(counts.size(), 3U) << run.err;
  EXPECT_EQ(counts["1"].learnt, 0U) << run.err;
  EXPECT_EQ(counts["1"].unwound, 2U) << run.err;
  for (const char *round : {"2", "3"}) {
    EXPECT_EQ(counts[round].unwound, 2U) << run.err;
  }
  EXPECT_EQ(counts["2"].learnt, 2U) << run.err;
  EXPECT_EQ(counts["3"].learnt, 4U) << run.err;
  EXPECT_EQ(readRecords().size(), 6U);
}

// A plugin is unloaded and another loaded at the same address, with the
// same code but for a larger frame. The steps learnt in the first must be
// forgotten: taken in the second, they would read a zero return address in
// its frame, and its stacks would end there. The dynamic linker describes
// the second where it described the first, over the same addresses, so
// only its build id tells it from the first. Either way of writing the
// records file: through the mapping, what is kept of the frames is trusted
// without reading the module table.
TEST_F(RunRecordsTest, StepsAreForgottenWhenAnotherModuleTakesTheirPlace) {
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "appended");
    std::remove(records.c_str());
    if (mapped) {
      ASSERT_TRUE(traced_string::records::createMappedRecords(records))
          << std::strerror(errno);
    }
    const CommandResult run = runRecording(
        WALK_COUNTS_PROGRAM " plugins " WALK_PLUGIN_256 " " WALK_PLUGIN_2048);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.err.find("same address\n"), std::string::npos) << run.err;
    std::map<std::string, Counts> counts = countsIn(run.err);
    ASSERT_EQ(counts.size(), 4U) << run.err;
    EXPECT_EQ(counts["A2"].unwound, counts["A1"].unwound) << run.err;
    EXPECT_EQ(counts["A2"].learnt, counts["A1"].learnt + 2) << run.err;
    // The second plugin's first call: every step forgotten, so both of its
    // walks are the unwinder's; its second call takes what they learnt.
    EXPECT_EQ(counts["B1"].learnt, counts["A2"].learnt) << run.err;
    EXPECT_EQ(counts["B1"].unwound, counts["A2"].unwound + 2) << run.err;
    EXPECT_EQ(counts["B2"].learnt, counts["B1"].learnt + 2) << run.err;

    if (mapped) {
      ASSERT_TRUE(traced_string::records::convertMappedRecords(records))
          << std::strerror(errno);
    }
    const RecordLines lines = parseRecordLines(fileContent(records));
    std::vector<std::vector<StackFrame>> stacks(lines.records.size());
    std::transform(lines.records.begin(), lines.records.end(), stacks.begin(),
                   [](const Record &record) { return record.stack; });
    ASSERT_EQ(stacks.size(), 8U);
    const std::string program = realPath(WALK_COUNTS_PROGRAM);
    for (std::size_t i = 0; i < stacks.size(); ++i) {
      SCOPED_TRACE(lines.records[i].text);
      ASSERT_GE(stacks[i].size(), 3U);
      EXPECT_EQ(stacks[i][0].module,
                realPath(i < 4 ? WALK_PLUGIN_256 : WALK_PLUGIN_2048));
      EXPECT_EQ(stacks[i][1].module, program);
      // Each plugin's two calls come from one call site, with one stack.
      const std::size_t firstCall = i - i % 4 + i % 2;
      EXPECT_EQ(stacks[i].size(), stacks[firstCall].size());
    }
  }
}

// A caller that no frame of the stack returns to: the record keeps it as
// its whole stack, and names its module and address.
TEST_F(RunRecordsTest, CallerNeverFoundIsKeptAsTheStack) {
  const CommandResult run = runRecording(WALK_COUNTS_PROGRAM " lost_caller");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string said = "caller 0x";
  ASSERT_EQ(run.err.rfind(said, 0), 0U) << run.err;
  const std::uintptr_t caller =
      std::stoull(run.err.substr(said.size()), nullptr, 16);
  const RecordLines lines = parseRecordLines(fileContent(records));
  ASSERT_EQ(lines.records.size(), 1U);
  const std::vector<std::vector<StackFrame>> stacks = {lines.records[0].stack};
  ASSERT_EQ(stacks[0].size(), 1U) << lines.records[0];
  EXPECT_EQ(stacks[0][0].module, realPath(WALK_COUNTS_PROGRAM));
  EXPECT_EQ(stacks[0][0].address, caller);
  EXPECT_EQ(lines.records[0].module, stacks[0][0].module);
}

// A module's path is written whole, however long.
TEST_F(RunRecordsTest, ModulePathsAreNeverCut) {
  const std::string folder =
      directory + "/a-folder-with-a-rather-long-name/and-another-one-in-it/"
                  "and-a-third-so-that-the-path-is-long";
  const std::string program = folder + "/three_then";
  ASSERT_EQ(runCommand("mkdir -p '" + folder +
                           "' && cp '" THREE_THEN_PROGRAM "' '" + program + "'",
                       directory)
                .status,
            0);
  ASSERT_GT(realPath(program).size(), 128U);
  runRecording("'" + program + "'");
  const RecordLines lines = parseRecordLines(fileContent(records));
  ASSERT_EQ(lines.records.size(), 6U);
  EXPECT_EQ(lines.modules.at(0).path, realPath(program));
  EXPECT_EQ(lines.records[0].module, realPath(program));
}

} // namespace
