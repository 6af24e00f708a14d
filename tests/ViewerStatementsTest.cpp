// Every trace line placed at the statement of the program's own code that
// caused it: run through traced-string-view, each program built with -g at
// the preset's optimisation level.
#include "PageData.h"
#include "RunCommand.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

/// Whether \p line of a view is a note of the line below's own: that it
/// is destroyed as an exception unwinds, or copied rather than moved.
bool isLinesOwnNote(const std::string &line) {
  // "(#1 is left empty: ...)" is what a move left of its source.
  for (const char *note :
       {"    (destroyed as an exception unwinds", "    (copied, not moved",
        "    (assigned by copy", "    (#"}) {
    if (line.rfind(note, 0) == 0) {
      return true;
    }
  }
  return false;
}

/// Each line of \p view but its statements, with the statement shown above
/// it ("file:line  text"), or empty; a line of the program's own output
/// ends a statement's lines.
std::vector<std::pair<std::string, std::string>>
headedLines(const std::string &view) {
  std::vector<std::pair<std::string, std::string>> headed;
  std::istringstream lines(view);
  std::string statement;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("      ", 0) == 0 || isLinesOwnNote(line)) {
      continue; // what the library did, or that an exception unwinds
    }
    if (line.rfind("    ", 0) == 0) {
      statement = line.substr(4);
      continue;
    }
    const bool ownOutput = line.find("  | ") != std::string::npos;
    headed.emplace_back(line, ownOutput ? std::string() : statement);
    if (ownOutput) {
      statement.clear();
    }
  }
  return headed;
}

/// For each line of the view that is a trace line, the statement shown
/// above it ("file:line  text"), or empty.
std::map<int, std::string> statementsOf(const std::string &view) {
  std::map<int, std::string> placed;
  for (const auto &[line, statement] : headedLines(view)) {
    std::istringstream fields(line);
    int number = 0;
    if (fields >> number) {
      placed[number] = statement;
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
    if (line.rfind("      ", 0) == 0 || isLinesOwnNote(line)) {
      continue; // what the library did, under the statement; a line's own
    }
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

/// Each trace line of \p view with the place of the statement shown above
/// it ("file:line (member of X)", or "(after main returned)").
std::vector<std::pair<std::string, std::string>>
placesOf(const std::string &view) {
  std::vector<std::pair<std::string, std::string>> placed;
  for (const auto &[line, statement] : headedLines(view)) {
    if (line.rfind("--", 0) != 0 && line.find("  | ") == std::string::npos) {
      placed.emplace_back(line, statement.substr(0, statement.find("  ")));
    }
  }
  return placed;
}

/// A learner's program built with another compiler than the preset's, in
/// \p directory: its path, or empty if that compiler is not installed.
std::string builtWith(const std::string &compiler, const std::string &level,
                      const std::string &program,
                      const std::string &directory) {
  if (runCommand("command -v " + compiler, directory).status != 0) {
    return {};
  }
  std::string includes;
  std::istringstream folders(STRING_INCLUDE_DIRS);
  for (std::string folder; std::getline(folders, folder, ':');) {
    includes += " -I'" + folder + "'";
  }
  std::string output = directory + "/" + program + "_" + compiler + level;
  const CommandResult build = runCommand(
      compiler + " -std=c++17 -g " STRING_LIBRARY_LINK_FLAGS " " + level +
          includes + " '" SOURCE_DIR "/tests/statements/" + program +
          ".cpp' '" STRING_LIBRARY "' -o '" + output + "' -Wl,-rpath,'" +
          std::filesystem::path(STRING_LIBRARY).parent_path().string() + "'",
      directory);
  EXPECT_EQ(build.status, 0) << build.err;
  return output;
}

/// \p program built by clang++ at \p level ("-O0" or "-O2"), as a learner
/// builds it; empty where clang++ is missing.
std::string byClang(const std::string &program, const std::string &level) {
  if (std::string(BY_CLANG_DIR).empty()) {
    return {};
  }
  return BY_CLANG_DIR "/" + program + "_" + level.substr(1);
}

struct LearnerPlacement {
  const char *program;
  /// Where it is checked: every build, or only where the compiler places a
  /// braced temporary's Strings at the call (not g++ -O0, which gives them
  /// the closing brace's line, as gdb shows it too).
  bool everyBuild;
  const char *traceLine; ///< each trace line holding this text
  const char *place;     ///< is placed here
};

const LearnerPlacement kLearnerPlacements[] = {
    // The closure's copies and destructions are the compiler's: each is
    // placed at the statement that copies or destroys the closure.
    {"closure", true, "#2 \"hi\" ← copy of #1",
     "tests/statements/closure.cpp:10"},
    {"closure", true, "#3 \"hi\" ← copy of #2",
     "tests/statements/closure.cpp:12"},
#if defined(_LIBCPP_VERSION)
    // LLVM's std::function takes the closure by value, then copies it into
    // its own storage: two copies at the assignment, the first destroyed
    // there.
    {"closure", true, "#4 \"hi\" ← copy of #3",
     "tests/statements/closure.cpp:12"},
    {"closure", true, "destructor           #3",
     "tests/statements/closure.cpp:12"},
    {"closure", true, "#5 \"hi\" ← copy of #4",
     "tests/statements/closure.cpp:13"},
    {"closure", true, "destructor           #2",
     "tests/statements/closure.cpp:22"},
    {"closure", true, "destructor           #5",
     "tests/statements/closure.cpp:22"},
    {"closure", true, "constructor          #6 \"made\"",
     "tests/statements/closure.cpp:17"},
#else
    {"closure", true, "#4 \"hi\" ← copy of #3",
     "tests/statements/closure.cpp:13"},
    {"closure", true, "destructor           #2",
     "tests/statements/closure.cpp:22"},
    {"closure", true, "destructor           #3",
     "tests/statements/closure.cpp:22"},
    {"closure", true, "destructor           #4",
     "tests/statements/closure.cpp:22"},
    // A lambda's body is its own statement: g++ marks the body of a lambda
    // written in a function as artificial, and defines it inside the
    // function's debug entry.
    {"closure", true, "constructor          #5 \"made\"",
     "tests/statements/closure.cpp:17"},
#endif
    // A String of the base class, copied by the derived class's copy and
    // destroyed by a defaulted virtual destructor.
    {"animals", true, "constructor          #1",
     "tests/statements/animals.cpp:12"},
    {"animals", true, "copy of #1",
     "tests/statements/animals.cpp:21 (member of Animal)"},
    {"animals", true, "destructor           #1",
     "tests/statements/animals.cpp:30 (member of Animal)"},
    // A struct in an unnamed namespace, and a braced temporary of it.
    {"book", true, "copy of", "tests/statements/book.cpp:20 (member of Book)"},
    {"book", true, "assigned from",
     "tests/statements/book.cpp:21 (member of Book)"},
    {"book", false, "constructor          #5", "tests/statements/book.cpp:22"},
    {"book", false, "constructor          #6", "tests/statements/book.cpp:22"},
    {"book", true, "destructor           #6",
     "tests/statements/book.cpp:22 (member of Book)"},
    // After main returned, from the C library's exit.
    {"after_main", true, "constructor          #1",
     "tests/statements/after_main.cpp:7"},
    {"after_main", true, "constructor          #2",
     "tests/statements/after_main.cpp:12 (member of Holder)"},
    {"after_main", true, "destructor           #4", "(after main returned)"},
    {"after_main", true, "destructor           #2", "(after main returned)"},
    {"after_main", true, "destructor           #1", "(after main returned)"},
    // The comparator's reads are its own; the sort's copies are the sort's.
    {"sorting", true, "copy of", "tests/statements/sorting.cpp:"},
    // A constructor's body, right after another constructor written in its
    // class: its assignment is its own line's, not the other's.
    {"constructors", true, "constructor          #1",
     "tests/statements/constructors.cpp:9"},
    {"constructors", true, "assigned from",
     "tests/statements/constructors.cpp:15"},
    {"constructors", true, "destructor           #3",
     "tests/statements/constructors.cpp:15"},
};

/// Checks each placement of \p program, built as \p build says, in \p view.
void expectLearnerPlacements(const std::string &program, bool gccO0,
                             const std::string &view) {
  const auto placed = placesOf(view);
  for (const LearnerPlacement &expected : kLearnerPlacements) {
    if (program != expected.program || (gccO0 && !expected.everyBuild)) {
      continue;
    }
    SCOPED_TRACE(expected.traceLine);
    int found = 0;
    for (const auto &[line, place] : placed) {
      if (line.find(expected.traceLine) != std::string::npos) {
        ++found;
        EXPECT_EQ(place.rfind(expected.place, 0), 0U) << line << "\n" << view;
      }
    }
    EXPECT_GT(found, 0) << view;
  }
}

TEST(ViewerStatements, PassesOverWhatTheCompilerWroteInLearnersPrograms) {
  const std::string directory = freshDirectory("learners_");
  const bool presetIsGccO0 =
#if defined(__clang__) || defined(__OPTIMIZE__)
      false;
#else
      true;
#endif
  for (const char *program : {"closure", "animals", "book", "after_main",
                              "sorting", "constructors"}) {
    struct Build {
      std::string path;
      bool gccO0;
    };
    std::vector<Build> builds = {
        {std::string(LEARNER_PROGRAMS_DIR "/") + program, presetIsGccO0},
        {std::string(LEARNER_PROGRAMS_DIR "/") + program + AT_O2, false}};
    // clang++ names the members it wrote for a struct in an unnamed
    // namespace, and a lambda's closure ("(lambda at closure.cpp:9:15)"),
    // otherwise than g++ does.
    if (std::string(program) == "book" || std::string(program) == "closure") {
      for (const char *level : {"-O0", "-O2"}) {
        const std::string path = byClang(program, level);
        if (!path.empty()) {
          builds.push_back({path, false});
        }
      }
    }
    for (const Build &build : builds) {
      SCOPED_TRACE(build.path);
      const CommandResult run = runCommand(
          "cd '" SOURCE_DIR "' && " VIEWER_PROGRAM " --no-subscripts '" +
              build.path + "'",
          directory);
      ASSERT_EQ(run.status, 0) << run.err;
      expectLearnerPlacements(program, build.gccO0, run.out);
    }
  }
}

TEST(ViewerStatements, ReadsDebugInformationKeptApart) {
  // In .dwo files beside the program (-gsplit-dwarf), and in a file of its
  // own that the program names (.gnu_debuglink); each missing is told.
  // Built by the compiler that built this test, whose standard library
  // and sanitizers the library was built with.
  const std::string compiler =
#if defined(__clang__)
      "clang++";
#else
      "g++";
#endif
  const std::string directory = freshDirectory("apart_");
  const std::string split =
      builtWith(compiler, "-gsplit-dwarf", "book", directory);
  const std::string linked = builtWith(compiler, "-O0", "book", directory);
  if (split.empty()) {
    GTEST_SKIP() << "no " << compiler;
  }
  ASSERT_EQ(runCommand("objcopy --only-keep-debug '" + linked + "' '" + linked +
                           ".debug' && strip --strip-debug '" + linked +
                           "' && objcopy --add-gnu-debuglink='" + linked +
                           ".debug' '" + linked + "'",
                       directory)
                .status,
            0);
  const auto view = [&](const std::string &program) {
    return runCommand("cd '" SOURCE_DIR "' && " VIEWER_PROGRAM
                      " --no-subscripts '" +
                          program + "'",
                      directory);
  };
  for (const std::string &program : {split, linked}) {
    SCOPED_TRACE(program);
    const CommandResult run = view(program);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("tests/statements/book.cpp:20 (member of Book)"),
              std::string::npos)
        << run.out;
  }
  for (const std::string &dwo : {split + "-book.dwo", linked + ".debug"}) {
    std::filesystem::remove(dwo);
  }
  // Without its .dwo files, clang++'s build keeps its line table, which
  // still names each call's line; g++'s names none.
  std::vector<std::pair<std::string, std::string>> missing = {
      {linked, "book_" + compiler + "-O0.debug"}};
  if (compiler == "g++") {
    missing.emplace_back(split, "-gsplit-dwarf");
  }
  for (const auto &[program, said] : missing) {
    SCOPED_TRACE(program);
    const CommandResult run = view(program);
    EXPECT_EQ(run.out.find("tests/statements/book.cpp:"), std::string::npos);
    EXPECT_NE(run.err.find("no statements from "), std::string::npos);
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
  }
}

TEST(ViewerStatements, ChartsTheProgramsOwnReadsAsRowsOfTheirOwn) {
  // The comparator given to std::sort reads the Strings: those reads are
  // rows of their own, not counts folded into the copy or destruction
  // before them; a copy's own reads are still folded into it.
  for (const char *program : {LEARNER_PROGRAMS_DIR "/sorting",
                              LEARNER_PROGRAMS_DIR "/sorting" AT_O2}) {
    SCOPED_TRACE(program);
    const std::string folder = freshDirectory("learners_");
    const CommandResult run =
        runCommand(std::string(VIEWER_PROGRAM " --html '") + folder +
                       "/page.html' " + program,
                   folder);
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream file(folder + "/page.html");
    const std::string html((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const std::size_t data = html.find('>', html.find("id=\"run\">")) + 1;
    const PageData page =
        parsePageData(html.substr(data, html.find("</script>", data) - data));
    // Each line's member, told by its step's trace line (the program's own
    // words), and whether it is a chart row.
    const auto is = [&](std::size_t i, const char *trace) {
      return page.kinds.at(page.field(i, "kind")).at("step")->rfind(trace, 0) ==
             0;
    };
    const auto isRow = [&](std::size_t i) {
      return page.kinds.at(page.field(i, "kind")).at("row").has_value();
    };
    bool readRow = false;
    bool copyWithReads = false;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      const std::size_t reads =
          page.field(i, "subscripts") + page.field(i, "constSubscripts");
      if (is(i, "析构函数执行...")) {
        EXPECT_EQ(reads, 0U)
            << "a destruction with reads folded in, line " << i + 1;
      }
      readRow = readRow || (is(i, "operator[]const执行") && isRow(i));
      copyWithReads = copyWithReads || (is(i, "复制构造函数执行...") &&
                                        page.field(i, "other") == 1 &&
                                        page.field(i, "constSubscripts") == 4);
    }
    EXPECT_TRUE(readRow) << "the comparator's reads are rows of their own";
    EXPECT_TRUE(copyWithReads) << "a copy's own reads are folded into it";
  }
}

TEST(ViewerStatements, NamesALambdasBodyOnThePathThatLedThere) {
  // The page's "now" panel gives the way to each statement: a String built
  // in a lambda's body is in "lambda", whatever name the compiler gave the
  // closure's operator(). g++ -O2 leaves no frame of the lambda's own to
  // tell, once it is inlined into main.
  const bool lambdaFrameKept =
#if defined(__OPTIMIZE__) && !defined(__clang__)
      false;
#else
      true;
#endif
  const std::string folder = freshDirectory("learners_");
  const std::string page = folder + "/page.html";
  const std::string atPresetLevel = LEARNER_PROGRAMS_DIR "/closure";
  // clang++ names the closure "(lambda at closure.cpp:16:21)", and keeps
  // the lambda's frame at -O0.
  const std::string closureByClang = byClang("closure", "-O0");
  std::vector<std::string> programs = {
      atPresetLevel, std::string(LEARNER_PROGRAMS_DIR "/closure" AT_O2)};
  if (!closureByClang.empty()) {
    programs.push_back(closureByClang);
  }
  for (const std::string &program : programs) {
    SCOPED_TRACE(program);
    std::string command = VIEWER_PROGRAM " --html ";
    command += page;
    command += ' ';
    command += program;
    const CommandResult run = runCommand(command, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = fileContent(page);
    EXPECT_EQ(html.find("operator()"), std::string::npos);
    if ((lambdaFrameKept && program == atPresetLevel) ||
        program == closureByClang) {
      EXPECT_NE(html.find("closure.cpp:17 lambda ← :20 main"),
                std::string::npos);
    }
  }
}

/// The call that a note of the library's work speaks of, told by its verb:
/// every call the note heads must be one. "inside std::..." names the
/// function and speaks of no call.
enum class Spoken { built, copied, assigned, destroyed, moved, anything };

Spoken spokenOf(const std::string &note) {
  if (note.rfind("inside ", 0) == 0) {
    return Spoken::anything;
  }
  if (note.find("destroy") != std::string::npos) {
    return Spoken::destroyed;
  }
  if (note.find("assign") != std::string::npos) {
    return Spoken::assigned;
  }
  // "copied, not moved" is a copy; "moved to", "moves its argument" and
  // what a move left of its source, a move.
  if (note.find("moved to") != std::string::npos ||
      note.find("moves its") != std::string::npos ||
      note.find("left empty") != std::string::npos) {
    return Spoken::moved;
  }
  if (note.find("cop") != std::string::npos) {
    return Spoken::copied;
  }
  if (note.find("build") != std::string::npos) {
    return Spoken::built;
  }
  ADD_FAILURE() << "a note of the library's work that names no call: " << note;
  return Spoken::anything;
}

/// Whether the trace line \p line, as the view shows it without its
/// subscripts, is a call that \p spoken speaks of.
bool bearsOut(Spoken spoken, const std::string &line) {
  const auto glossed = [&line](const char *gloss) {
    return line.find(std::string("  ") + gloss + "  ") != std::string::npos;
  };
  switch (spoken) {
  case Spoken::built:
    return glossed("constructor") || glossed("default constructor") ||
           glossed("length constructor");
  case Spoken::copied:
    return glossed("copy constructor");
  case Spoken::assigned:
    return glossed("operator=");
  case Spoken::destroyed:
    return glossed("destructor");
  case Spoken::moved:
    return glossed("move constructor") || glossed("move assignment");
  case Spoken::anything:
    return true;
  }
  return false;
}

/// Checks that each note of the library's work in \p view heads only calls
/// it speaks of, and at least one; gives the kinds of the notes seen.
std::set<Spoken> expectNotesBorneOut(const std::string &view) {
  std::set<Spoken> seen;
  std::istringstream lines(view);
  std::string note; // the note whose calls follow, if any
  Spoken spoken = Spoken::anything;
  std::size_t headed = 0;
  const auto close = [&] {
    if (!note.empty()) {
      EXPECT_GT(headed, 0U) << "a note that heads no call: " << note;
    }
    note.clear();
  };
  std::string own; // a note of the next line's own, if any
  for (std::string line; std::getline(lines, line);) {
    if (isLinesOwnNote(line)) {
      own = line.substr(4);
      continue; // a note on the call below
    }
    if (line.rfind("      ← ", 0) == 0) {
      continue; // the path to the statement
    }
    if (line.rfind("        ", 0) == 0 && !note.empty()) {
      note += " " + line.substr(8); // a long note's further line
      spoken = spokenOf(note);
      seen.insert(spoken);
      continue;
    }
    if (line.rfind("      ", 0) == 0) {
      close();
      note = line.substr(6);
      spoken = spokenOf(note);
      seen.insert(spoken);
      headed = 0;
      continue;
    }
    if (line.rfind("    ", 0) == 0 || line.rfind("--", 0) == 0) {
      close(); // a statement's heading, or the summary
      continue;
    }
    if (line.find("  | ") != std::string::npos) {
      continue; // the program's own output
    }
    if (!own.empty()) {
      // "(copied, not moved...)" heads a copy, "(assigned by copy...)" an
      // assignment, and one that unwinds a destructor.
      EXPECT_TRUE(bearsOut(spokenOf(own), line)) << own << "\n  over " << line;
      own.clear();
    }
    if (!note.empty()) {
      ++headed;
      EXPECT_TRUE(bearsOut(spoken, line)) << note << "\n  over " << line;
    }
  }
  close();
  return seen;
}

/// The paths of \p joined, separated by ":".
std::vector<std::string> pathsOf(const std::string &joined) {
  std::vector<std::string> paths;
  std::istringstream list(joined);
  for (std::string path; std::getline(list, path, ':');) {
    paths.push_back(path);
  }
  return paths;
}

TEST(ViewerStatements, NotesOnlyWhatTheCallsTheyHeadDo) {
  // Under a statement, the note on the standard library's work, decided
  // from the function the statement called and what String's member does:
  // each is true of every call it heads, in the lessons and the learners'
  // programs. Those that use the library say something of each kind.
  const std::string directory = freshDirectory("notes_");
  struct Program {
    std::string path;
    std::set<Spoken> spoken; ///< the kinds of notes it must have
  };
  std::vector<Program> programs = {
      {VECTOR_PUSH_PROGRAM, {Spoken::copied, Spoken::destroyed}},
      {DEMO_PROGRAM, {}},
      {GROW_MOVABLE_PROGRAM, {Spoken::built, Spoken::moved, Spoken::destroyed}},
      {PUSH_MOVE_PROGRAM, {Spoken::moved}},
      {NOTE_THROWING_PROGRAM, {Spoken::copied, Spoken::destroyed}},
      {MOVE_CONST_PROGRAM, {}},
  };
  const struct {
    const char *name;
    std::set<Spoken> spoken;
  } learners[] = {
      {"closure", {}},
      {"animals", {}},
      {"book", {}},
      {"after_main", {}},
      {"sorting", {Spoken::copied, Spoken::assigned, Spoken::destroyed}},
      {"constructors", {}},
      {"containers",
       {Spoken::built, Spoken::copied, Spoken::assigned, Spoken::destroyed}},
      {"range_for", {Spoken::built, Spoken::copied, Spoken::destroyed}},
  };
  for (const auto &learner : learners) {
    // At the preset's optimisation level, and at -O2.
    const std::string path =
        std::string(LEARNER_PROGRAMS_DIR "/") + learner.name;
    programs.push_back({path, learner.spoken});
    programs.push_back({path + AT_O2, learner.spoken});
  }
  const std::vector<std::string> lessons = pathsOf(LESSON_PROGRAMS);
  std::transform(lessons.begin(), lessons.end(), std::back_inserter(programs),
                 [](const std::string &lesson) {
                   return Program{lesson, {}};
                 });
  for (const Program &program : programs) {
    SCOPED_TRACE(program.path);
    const CommandResult run = runCommand(
        std::string(VIEWER_PROGRAM " --no-subscripts '") + program.path + "'",
        directory);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::set<Spoken> seen = expectNotesBorneOut(run.out);
    for (const Spoken kind : program.spoken) {
      EXPECT_EQ(seen.count(kind), 1U)
          << "no note of kind " << static_cast<int>(kind) << "\n"
          << run.out;
    }
  }
}

TEST(ViewerStatements, SaysThatARangeForCopiesToAVariableOfAnotherType) {
  // range_for's first loop binds `const std::pair<int, String> &` to a
  // copy of each element, a std::pair<const int, String>: the copy is the
  // loop's, at its line, and is destroyed at the closing brace of its body,
  // where gdb places it too. The second loop copies nothing; the pair its
  // body copies is the body's. In every build, by either compiler.
  const std::string directory = freshDirectory("range_for_");
  std::vector<std::string> programs = {LEARNER_PROGRAMS_DIR "/range_for",
                                       LEARNER_PROGRAMS_DIR "/range_for" AT_O2};
  for (const char *level : {"-O0", "-O2"}) {
    const std::string built = byClang("range_for", level);
    if (!built.empty()) {
      programs.push_back(built);
    }
  }
  const std::string loopCopy =
      "the loop copies each element: its variable's type is not the elements'";
  const std::string loopDestroys =
      "the loop's copy of the element is destroyed as the pass ends";
  // The statement above each copy and destruction, and its note.
  const std::map<std::pair<std::string, std::string>, int> expected = {
      {{"17  for (const std::pair<int, String> &entry…", loopCopy}, 2},
      {{"19  }", loopDestroys}, 2},
      {{"21  const std::pair<int, String> kept = entr…",
        "the new std::pair copies its elements"},
       2},
      {{"23  }", "the std::pair is destroyed, and its elements with it"}, 2},
      {{"25  }", "the std::unordered_map is destroyed, and its elements "
                 "with it"},
       2},
  };
  for (const std::string &program : programs) {
    SCOPED_TRACE(program);
    const CommandResult run = runCommand(
        "cd '" SOURCE_DIR "' && " VIEWER_PROGRAM " --no-subscripts '" +
            program + "'",
        directory);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string statement;
    std::string note;
    std::map<std::pair<std::string, std::string>, int> seen;
    for (std::string line; std::getline(lines, line);) {
      const std::string prefix = "    tests/statements/range_for.cpp:";
      if (line.rfind("      ", 0) == 0) {
        note = line.substr(6);
      } else if (line.rfind("    ", 0) == 0) {
        statement =
            line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
        note.clear();
      } else if (line.find("copy constructor") != std::string::npos ||
                 line.find("destructor") != std::string::npos) {
        ++seen[{statement, note}];
      }
    }
    EXPECT_EQ(seen, expected) << run.out;
  }
}

/// The columns \p line takes on a terminal: two for each East Asian wide
/// character (the trace lines' Chinese), one for any other.
std::size_t columnsOf(const std::string &line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < line.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3FU);
    }
    const bool wide = (point >= 0x1100 && point <= 0x115F) ||
                      (point >= 0x2E80 && point <= 0xA4CF) ||
                      (point >= 0xAC00 && point <= 0xD7A3) ||
                      (point >= 0xF900 && point <= 0xFAFF) ||
                      (point >= 0xFF00 && point <= 0xFF60) ||
                      (point >= 0x20000 && point <= 0x3FFFD);
    columns += wide ? 2 : 1;
    i += length;
  }
  return columns;
}

TEST(ViewerStatements, KeepsEveryLineItComposesWithin80Columns) {
  // The view with its statements and notes, and the chart, of the lessons
  // and the learners' programs, long names and long characters among them,
  // and the lessons' comparisons: only the programs' own output may be
  // wider. The chart of containers
  // is left out: 22 Strings alive at once take more columns than 80.
  const std::string directory = freshDirectory("widths_");
  std::vector<std::pair<std::string, bool>> programs; // and whether charted
  const std::vector<std::string> lessons = pathsOf(LESSON_PROGRAMS);
  std::transform(
      lessons.begin(), lessons.end(), std::back_inserter(programs),
      [](const std::string &lesson) { return std::make_pair(lesson, true); });
  for (const char *learner :
       {"closure", "animals", "book", "after_main", "sorting", "constructors",
        "containers", "range_for", "long_names"}) {
    const std::string path = std::string(LEARNER_PROGRAMS_DIR "/") + learner;
    const bool charted = std::string(learner) != "containers";
    programs.emplace_back(path, charted);
    programs.emplace_back(path + AT_O2, charted);
  }
  const auto expectWithin80Columns = [](const std::string &view) {
    std::istringstream lines(view);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("  | ") == std::string::npos) {
        EXPECT_LE(columnsOf(line), 80U) << line;
      }
    }
  };
  for (const auto &[program, charted] : programs) {
    SCOPED_TRACE(program);
    const CommandResult run = runCommand(
        "cd '" SOURCE_DIR "' && " VIEWER_PROGRAM +
            std::string(charted ? " --chart '" : " '") + program + "'",
        directory);
    ASSERT_EQ(run.status, 0) << run.err;
    expectWithin80Columns(run.out);
  }
  // The lessons' pairs side by side, as their tests expect them.
  for (const auto &entry :
       std::filesystem::directory_iterator(SOURCE_DIR "/examples/expected")) {
    if (entry.path().string().find(".compare.txt") != std::string::npos) {
      SCOPED_TRACE(entry.path().string());
      expectWithin80Columns(fileContent(entry.path().string()));
    }
  }
}

// Whether a vector moves or copies its elements as it grows, and why, and
// whether std::move moved: each note where it is true, and only there (on
// the page, which gives the notes whole).
TEST(ViewerStatements, TellsMovesFromCopiesAndWhyACopyWasMade) {
  const std::string directory = freshDirectory("moves_");
  const std::string notNoexcept =
      "the vector grows: its elements are copied, not moved: Note's move "
      "constructor is not noexcept";
  const std::string copied =
      "the vector grows: its elements are copied to a new buffer";
  const std::string moved =
      "the vector grows: its elements are moved to a new buffer";
  const std::string constCopy =
      "(copied, not moved: std::move of a const object is a copy)";
  // A pattern on the page, which fills in the source's number.
  const std::string leftEmpty = "is left empty: the move took its buffer)";
  const struct {
    const char *program;
    std::vector<std::string> said;
    std::vector<std::string> unsaid;
  } cases[] = {
      {NOTE_THROWING_PROGRAM, {notNoexcept}, {moved, copied}},
      // A Note's moves are its own code's, which the note does not head.
      {NOTE_NOEXCEPT_PROGRAM, {leftEmpty}, {notNoexcept, copied}},
      {VECTOR_PUSH_PROGRAM, {copied}, {notNoexcept, moved}},
      {GROW_MOVABLE_PROGRAM, {moved, leftEmpty}, {copied, notNoexcept}},
      {MOVE_CONST_PROGRAM, {constCopy}, {leftEmpty}},
      {MOVE_LOCAL_PROGRAM, {leftEmpty}, {constCopy}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.program);
    const std::string page = directory + "/page.html";
    const CommandResult run =
        runCommand(std::string(VIEWER_PROGRAM " --html '") + page + "' '" +
                       c.program + "'",
                   directory);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = fileContent(page);
    const auto inPage = [&html](const std::string &text) {
      return html.find(text) != std::string::npos;
    };
    for (const std::string &text : c.said) {
      EXPECT_TRUE(inPage(text)) << text;
    }
    for (const std::string &text : c.unsaid) {
      EXPECT_FALSE(inPage(text)) << text;
    }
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
  // The process, and the copy of the library in it, of the first line, a
  // module line: "pid":...,"recorder":...
  const std::size_t pid = first.find("\"pid\":");
  ASSERT_NE(pid, std::string::npos);
  const std::string process =
      first.substr(pid, first.find(",\"id\":", pid) - pid);
  constexpr int kCallSites = 30000;
  std::ofstream more(saved.records, std::ios::app);
  for (int i = 0; i < kCallSites; ++i) {
    more << "{\"seq\":" << 35 + i << "," << process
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

// What a learner's first programs lack is said, once: debug information
// (a consumer project built without -g), or any String at all; and where
// the page went.
TEST(ViewerStatements, SaysWhatTheProgramLacksAndWhereThePageIs) {
  const std::string directory = freshDirectory("statements_");
  const std::string noDebug = std::string("traced-string-view: no debug "
                                          "information in ") +
                              PERSON_COPY_NO_DEBUG_PROGRAM +
                              "; build with -g to see the statements\n";
  const struct {
    std::string arguments;
    std::string err;      ///< standard error, whole
    const char *shown;    ///< in the standard output
    const char *notShown; ///< nowhere in it
  } cases[] = {
      {PERSON_COPY_NO_DEBUG_PROGRAM, noDebug, "copy constructor", ".cpp:"},
      {PERSON_COPY_PROGRAM, "", "person_copy.cpp:14", "no debug"},
      {std::string("--chart ") + BUILDS_NO_STRING_PROGRAM, "",
       "| hello\n\nNo String was built: there are no lifetimes to draw.\n"
       "-- 0 Strings, 0 trace lines; exit status 0\n",
       "Lifetimes"},
      {std::string("--html page.html ") + BUILDS_NO_STRING_PROGRAM,
       "traced-string-view: the page is page.html; open it in a browser: "
       "xdg-open page.html\n",
       "| hello", "Lifetimes"},
      {std::string("--html 'my page.html' ") + BUILDS_NO_STRING_PROGRAM,
       "traced-string-view: the page is my page.html; open it in a browser: "
       "xdg-open 'my page.html'\n",
       "| hello", "Lifetimes"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandResult run = runCommand(
        "cd '" + directory + "' && " VIEWER_PROGRAM " " + c.arguments,
        directory);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(c.notShown), std::string::npos) << run.out;
  }
  const std::string page = fileContent(directory + "/page.html");
  EXPECT_NE(page.find("No String was built"), std::string::npos);
  EXPECT_EQ(page.find("class=\"key-mark\""), std::string::npos);
}

} // namespace
