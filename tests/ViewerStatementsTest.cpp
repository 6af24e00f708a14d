// Every trace line placed at the statement of the program's own code that
// caused it: run through traced-string-view, each program built with -g at
// the preset's optimisation level.
#include "RunCommand.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// AddressSanitizer's shadow memory takes more address space than any bound
// leaves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

/// What a shell command starts with to bound the memory of what it runs,
/// lest a fault have it read a device until the machine's memory is gone;
/// nothing where AddressSanitizer is on.
std::string memoryBound() {
  return kAddressSanitizer ? "" : "ulimit -v 2000000 && ";
}

/// For each line of the view that is a trace line, the statement shown
/// above it ("file:line  text"), or empty.
std::map<int, std::string> statementsOf(const std::string &view) {
  std::map<int, std::string> placed;
  std::istringstream lines(view);
  std::string statement;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("    ", 0) == 0) {
      statement = line.substr(4);
      continue;
    }
    std::istringstream fields(line);
    int number = 0;
    std::string rest;
    if (fields >> number >> rest) {
      placed[number] = rest == "|" ? std::string() : statement;
      if (rest == "|") {
        statement.clear();
      }
    }
  }
  return placed;
}

struct Placement {
  const char *program;
  int firstLine; ///< trace lines of the view, from first to last
  int lastLine;
  const char *statement; ///< as the view shows it above them
};

const Placement kPlacements[] = {
#if TRACED_STRING_DEBUG_INFORMATION
    {DEMO_PROGRAM, 1, 1, "demo/Demonstration.cpp:8  String s1(\"aaa\");"},
    {DEMO_PROGRAM, 3, 3, "demo/Demonstration.cpp:10  String s3;"},
    // operator+'s working String, its copy, the assignment and the
    // result's destruction: all the statement s3 = s1 + s2;
    {DEMO_PROGRAM, 4, 31, "demo/Demonstration.cpp:16  s3 = s1 + s2;"},
    // Leaving the scope destroys s3, s2 and s1.
    {DEMO_PROGRAM, 33, 35, "demo/Demonstration.cpp:21  }"},
#endif
    // Built in place from the braces; copied and assigned member by
    // member by the members the compiler wrote for Person.
    {PERSON_COPY_PROGRAM, 1, 2,
     "tests/statements/person_copy.cpp:13  Person ada{String(\"Ada\"), "
     "String(\"Love…"},
    {PERSON_COPY_PROGRAM, 3, 15,
     "tests/statements/person_copy.cpp:14 (member of Person)  Person twin = "
     "ada;"},
    {PERSON_COPY_PROGRAM, 18, 26,
     "tests/statements/person_copy.cpp:16 (member of Person)  other = ada;"},
};

TEST(ViewerStatements, PlacesEachTraceLineAtItsStatement) {
  std::map<std::string, std::map<int, std::string>> views;
  for (const Placement &placement : kPlacements) {
    SCOPED_TRACE(std::string(placement.program) + " line " +
                 std::to_string(placement.firstLine));
    auto &placed = views[placement.program];
    if (placed.empty()) {
      const CommandResult run =
          runCommand(std::string("cd '" SOURCE_DIR "' && " VIEWER_PROGRAM " ") +
                         placement.program,
                     freshDirectory("statements_"));
      ASSERT_EQ(run.status, 0) << run.err;
      placed = statementsOf(run.out);
    }
    for (int line = placement.firstLine; line <= placement.lastLine; ++line) {
      ASSERT_EQ(placed.count(line), 1U) << line;
      EXPECT_EQ(placed[line], placement.statement) << "line " << line;
    }
  }
}

/// Runs \p program, vector_push built somehow, and expects every copy it
/// makes at its push_back statement.
void expectCopiesAtPushBack(const std::string &program) {
  const CommandResult run = runCommand(
      "cd '" SOURCE_DIR "' && " VIEWER_PROGRAM " --no-subscripts " + program,
      freshDirectory("statements_"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string pushBack =
      "tests/statements/vector_push.cpp:13  results.push_back(pick(i));";
  std::istringstream lines(run.out);
  std::string statement;
  int copies = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("    ", 0) == 0) {
      statement = line.substr(4);
    } else if (line.find("copy constructor") != std::string::npos) {
      ++copies;
      EXPECT_EQ(statement, pushBack) << line;
    }
  }
  EXPECT_GE(copies, 3); // one per push_back, and more as the vector grows
}

// At the preset's optimisation level, and at -O2 where push_back and the
// copies inside it are inlined into main.
TEST(ViewerStatements, PlacesTheVectorsCopiesAtPushBack) {
  for (const char *program : {VECTOR_PUSH_PROGRAM, VECTOR_PUSH_O2_PROGRAM}) {
    SCOPED_TRACE(program);
    expectCopiesAtPushBack(program);
  }
}

TEST(ViewerStatements, ShowsLinesOfPlainSourceFilesOnly) {
  // The debug information may name any file as the program's source. Only
  // a regular file named as C++ source, of a sane size, is read, and
  // opening it never blocks: each String of foreign_sources is built on a
  // line of another such file.
  const std::string folder = FOREIGN_SOURCES_DIR;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ASSERT_EQ(runCommand("cd '" + folder +
                           "' && mkfifo fifo.cpp && ln -s /dev/zero device.cpp"
                           " && echo secret large > large.cpp"
                           " && truncate -s 20M large.cpp",
                       folder)
                .status,
            0);
  std::ofstream(folder + "/notes.txt") << "secret notes\n";
  std::ofstream(folder + "/shown.cpp") << "  const String shown(\"shown\");\n"
                                          "  return 0;\n"
                                          "}\n";
  std::filesystem::create_directories(folder + "/tmp");
  // Time is bounded, lest opening a FIFO take all of it (SIGTERM cannot end
  // a blocked open), and memory, lest reading a device take it all.
  const CommandResult run =
      runCommand("cd '" + folder + "' && " + memoryBound() + "TMPDIR=tmp " +
                     "timeout -s KILL 30 " VIEWER_PROGRAM
                     " --html page.html " FOREIGN_SOURCES_PROGRAM,
                 folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/tmp"));
  // The first four have no statement, and the view says nothing above them.
  std::map<int, std::string> expected = {{1, ""}, {2, ""}, {3, ""}, {4, ""}};
  expected[5] = "shown.cpp:1  const String shown(\"shown\");";
  for (int line = 6; line <= 10; ++line) {
    expected[line] = "shown.cpp:3  }";
  }
  EXPECT_EQ(statementsOf(run.out), expected);
  EXPECT_EQ(run.out.find("secret"), std::string::npos) << run.out;
  EXPECT_EQ(fileContent(folder + "/page.html").find("secret"),
            std::string::npos);
}

TEST(ViewerStatements, ShowsNoLineOfAFileWhoseFolderIsNotKnown) {
  // person_copy_relative names its source ./statements/person_copy.cpp, in
  // a compilation folder recorded as ".": where that is, is not known, and
  // a file of that name below the viewer's folder is another file.
  const std::string directory = freshDirectory("statements_");
  std::filesystem::create_directories(directory + "/statements");
  std::ofstream unrelated(directory + "/statements/person_copy.cpp");
  for (int line = 1; line <= 30; ++line) {
    unrelated << "int unrelated_file;\n";
  }
  unrelated.close();
  const CommandResult run =
      runCommand("cd '" + directory +
                     "' && " VIEWER_PROGRAM " " PERSON_COPY_RELATIVE_PROGRAM,
                 directory);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("unrelated_file"), std::string::npos) << run.out;
  for (const auto &[line, statement] : statementsOf(run.out)) {
    EXPECT_EQ(statement, "") << "line " << line;
  }
}

TEST(ViewerStatements, PlacesTheCallsOfARunOfManyCallSites) {
  // The demo's run, then Strings built at 30,000 call sites of their own,
  // never printed: far more addresses, and answers, than a pipe holds.
  const std::string directory = freshDirectory("statements_");
  const SavedRun saved = saveRun(DEMO_PROGRAM, directory);
  const std::string first = fileContent(saved.records);
  const std::size_t pid = first.find("\"pid\":");
  ASSERT_NE(pid, std::string::npos);
  const std::string process =
      first.substr(pid + 6, first.find(',', pid) - pid - 6);
  constexpr int kCallSites = 30000;
  std::ofstream more(saved.records, std::ios::app);
  for (int i = 0; i < kCallSites; ++i) {
    more << "{\"seq\":" << 35 + i << ",\"pid\":" << process
         << ",\"member\":\"constructor\",\"object\":" << 6 + i
         << ",\"count\":1,\"chars\":\"x\",\"stack\":[[1,\"0x" << std::hex
         << 0x100000 + i << std::dec << "\"]]}\n";
  }
  more.close();
  const CommandResult run = runCommand(
      "cd '" SOURCE_DIR "' && timeout 30 " VIEWER_PROGRAM " --stdout '" +
          saved.out + "' --records '" + saved.records + "'",
      directory);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\n-- 30005 Strings, 30034 trace lines (30000 not "
                         "printed)\n"),
            std::string::npos);
#if TRACED_STRING_DEBUG_INFORMATION
  EXPECT_NE(run.out.find("demo/Demonstration.cpp:8  String s1(\"aaa\");"),
            std::string::npos);
#endif
}

TEST(ViewerStatements, GivesTheSymbolizerRegularFilesOnly) {
  // A saved run whose program is named by a path that is no program: the
  // symbolizer would wait on a FIFO for ever, or read a device without end.
  const std::string directory = freshDirectory("statements_");
  const SavedRun saved = saveRun(DEMO_PROGRAM, directory);
  const std::string fifo = directory + "/fifo";
  ASSERT_EQ(runCommand("mkfifo '" + fifo + "'", directory).status, 0);
  const struct {
    std::string module;
    const char *why;
  } cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"/dev/urandom", "not a regular file"},
      {directory + "/gone", "No such file or directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.module);
    std::string records = fileContent(saved.records);
    for (std::size_t at = records.find(DEMO_PROGRAM); at != std::string::npos;
         at = records.find(DEMO_PROGRAM, at)) {
      records.replace(at, std::string(DEMO_PROGRAM).size(), c.module);
    }
    std::ofstream(directory + "/moved.jsonl") << records;
    const CommandResult run = runCommand(
        memoryBound() + "timeout 30 " VIEWER_PROGRAM " --stdout '" + saved.out +
            "' --records '" + directory + "/moved.jsonl'",
        directory);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "traced-string-view: no statements from " + c.module +
                           ": " + c.why + "\n");
  }
}

} // namespace
