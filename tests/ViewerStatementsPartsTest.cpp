// The statements' parts, in-process: the symbolizers' answers, the
// statement chosen among a call's frames, and the source files' lines. No
// program runs here.
#include "model/RunBuilder.h"
#include "statements/SourceFiles.h"
#include "statements/Statements.h"
#include "statements/Symbolizer.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace viewer;

TEST(ViewerSymbolizer, ParsesEachAnswerWithItsAddress) {
  // The same two answers as each symbolizer writes them: one with an
  // inlined frame, one for an address without debug information.
  const struct {
    const char *what;
    std::vector<SymbolizerAnswer> (*parse)(std::string_view);
    const char *output;
  } cases[] = {
      {"addr2line", parseAddr2lineOutput,
       "0x0000000000001234\n"
       "String::String(char const*)\n"
       "/src/String.cpp:42\n"
       "main\n"
       "/home/me/mine.cpp:8 (discriminator 2)\n"
       "0x0000000000005678\n"
       "??\n"
       "??:0\n"},
      {"llvm-symbolizer", parseLlvmSymbolizerOutput,
       "0x1234\n"
       "String::String(char const*)\n"
       "/src/String.cpp:42:3\n"
       "main\n"
       "/home/me/mine.cpp:8:13\n"
       "\n"
       "0x5678\n"
       "??\n"
       "??:0:0\n"
       "\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<SymbolizerAnswer> answers = c.parse(c.output);
    ASSERT_EQ(answers.size(), 2U);
    EXPECT_EQ(answers[0].address, 0x1234U);
    ASSERT_EQ(answers[0].frames.size(), 2U);
    EXPECT_EQ(answers[0].frames[0].function, "String::String(char const*)");
    EXPECT_EQ(answers[0].frames[1].function, "main");
    EXPECT_EQ(answers[0].frames[1].file, "/home/me/mine.cpp");
    EXPECT_EQ(answers[0].frames[1].line, 8U);
    EXPECT_EQ(answers[1].address, 0x5678U);
    EXPECT_TRUE(answers[1].frames.empty());
  }
}

TEST(ViewerSymbolizer, TellsAnAnswerThatNamesNoAddress) {
  // What would be taken for another address's answer is one without an
  // address, which matches none.
  const auto addr2line = parseAddr2lineOutput("main\n/a.cpp:3\n");
  ASSERT_EQ(addr2line.size(), 1U);
  EXPECT_EQ(addr2line[0].address, std::nullopt);
  const auto llvm = parseLlvmSymbolizerOutput("main\n/a.cpp:3:1\n\n"
                                              "0x12z\n??\n??:0:0\n\n");
  ASSERT_EQ(llvm.size(), 2U);
  EXPECT_EQ(llvm[0].address, std::nullopt);
  EXPECT_EQ(llvm[1].address, std::nullopt);
}

TEST(ViewerStatements, PlacesACallInTheProgramsOwnCode) {
  const SourceLines source = [](const std::string &file,
                                unsigned line) -> std::optional<std::string> {
    if (file.rfind("./", 0) == 0) {
      return std::nullopt; // a system library's, not installed
    }
    switch (line) {
    case 6:
      return "struct Person {";
    case 7:
      return "class Book : public Item {";
    case 14:
      return "  Person twin = ada; // a copy";
    case 20:
      return "    results.push_back(pick(i));";
    case 30:
      return "  String s(\"//\"); /* a block comment */";
    case 31:
      return "  f(\"a \\\" // b\", '\"'); // end";
    case 32:
      return "  g('/', '\\'', \"x\");";
    default:
      return "  }";
    }
  };
  const struct {
    const char *name;
    std::vector<SourceFrame> frames;
    const char *file; ///< empty: no statement
    unsigned line;
    const char *memberOf;
    const char *text;
  } cases[] = {
      {"through the standard library",
       {{"String::String(String const&)", "/w/string/src/String.cpp", 40},
        {"void std::_Construct<String>()",
         "/usr/include/c++/12/bits/stl_construct.h", 119},
        {"std::vector<String>::push_back(String&&)",
         "/usr/include/c++/12/bits/stl_vector.h", 1294},
        {"main", "/w/pa.cpp", 20}},
       "pa.cpp",
       20,
       "",
       "results.push_back(pick(i));"},
      {"through a copy the compiler wrote",
       {{"Person::Person(Person const&)", "/w/pa.cpp", 6},
        {"main", "/w/pa.cpp", 14}},
       "pa.cpp",
       14,
       "Person",
       "Person twin = ada;"},
      {"through a destructor the compiler wrote",
       {{"Person::~Person()", "/w/pa.cpp", 6}, {"main", "/w/pa.cpp", 20}},
       "pa.cpp",
       20,
       "Person",
       "results.push_back(pick(i));"},
      {"through a class head's copy assignment",
       {{"shop::Book::operator=(shop::Book const&)", "/w/pa.cpp", 7},
        {"main", "/w/pa.cpp", 14}},
       "pa.cpp",
       14,
       "Book",
       "Person twin = ada;"},
      {"a block comment after the statement",
       {{"main", "/w/pa.cpp", 30}},
       "pa.cpp",
       30,
       "",
       "String s(\"//\");"},
      {"an escaped quote and a character literal",
       {{"main", "/w/pa.cpp", 31}},
       "pa.cpp",
       31,
       "",
       "f(\"a \\\" // b\", '\"');"},
      {"character literals that hold / and a quote",
       {{"main", "/w/pa.cpp", 32}},
       "pa.cpp",
       32,
       "",
       "g('/', '\\'', \"x\");"},
      {"outside the folder",
       {{"main", "/elsewhere/x.cpp", 3}},
       "/elsewhere/x.cpp",
       3,
       "",
       "}"},
      {"only system code",
       {{"std::f()", "/usr/include/x.h", 3}},
       "",
       0,
       "",
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto statement = statementOf(c.frames, "/w", source);
    if (*c.file == '\0') {
      EXPECT_FALSE(statement.has_value());
      continue;
    }
    ASSERT_TRUE(statement.has_value());
    EXPECT_EQ(statement->file, c.file);
    EXPECT_EQ(statement->line, c.line);
    EXPECT_EQ(statement->memberOf, c.memberOf);
    EXPECT_EQ(statement->text, c.text);
  }
}

TEST(ViewerSourceFiles, GivesEachLineAsTheFileHoldsIt) {
  // Lines on either side of the starts kept every 64 lines, and a last
  // line without its line feed.
  const std::string directory = freshDirectory("source_files_");
  const std::string file = directory + "/lines.cpp";
  std::string text;
  for (int n = 1; n <= 200; ++n) {
    text += n == 100 ? std::string() : "line " + std::to_string(n);
    text += n < 200 ? "\n" : "";
  }
  std::ofstream(file) << text;
  SourceFiles files;
  const struct {
    unsigned line = 0;
    std::optional<std::string> text;
  } cases[] = {
      {1, "line 1"},     {64, "line 64"},   {65, "line 65"},
      {66, "line 66"},   {100, ""},         {128, "line 128"},
      {129, "line 129"}, {200, "line 200"}, {201, std::nullopt},
      {0, std::nullopt}, {2, "line 2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(files.line(file, c.line), c.text);
  }
  // A line asked for once is kept; one not asked for before is read from
  // the file as it is now.
  std::ofstream(file) << "changed 1\nchanged 2\nchanged 3\n";
  EXPECT_EQ(files.line(file, 1), "line 1");
  EXPECT_EQ(files.line(file, 3), "changed 3");
  EXPECT_EQ(files.line(file, 4), std::nullopt);
}

TEST(ViewerSourceFiles, ReadsOnlyWhatIsPlainlySource) {
  const std::string directory = freshDirectory("source_files_");
  const auto write = [&](const std::string &name, const std::string &text) {
    std::ofstream(directory + "/" + name) << text;
    return directory + "/" + name;
  };
  const std::string large = write("large.cpp", "int large;\n");
  std::filesystem::resize_file(large, SourceFiles::kLargest + 1);
  std::filesystem::create_directory(directory + "/d.cpp");
  const struct {
    const char *what;
    std::string file;
    bool read;
  } cases[] = {
      {"C++ source", write("a.cpp", "int a;\n"), true},
      {"a C header", write("b.h", "int b;\n"), true},
      {"a file not named as source", write("notes.txt", "secret\n"), false},
      {"a name without extension", write("notes", "secret\n"), false},
      {"a folder named as source", directory + "/d.cpp", false},
      {"a file too large", large, false},
      {"a file that is gone", directory + "/gone.cpp", false},
      {"a relative path",
       std::filesystem::relative(directory + "/a.cpp").string(), false},
  };
  SourceFiles files;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(files.line(c.file, 1).has_value(), c.read);
  }
}

// Records without a stack (as older libraries and Windows write them) are
// given no statement, and nothing is asked of a symbolizer for them.
TEST(ViewerStatements, GivesRecordsWithoutAStackNoStatement) {
  Model model;
  DebugInfoStatements statements("/w");
  RunBuilder builder(model, {}, &statements);
  builder.addRecords(
      R"({"seq":1,"pid":3,"member":"constructor","object":1,"count":1,)"
      R"("chars":"a","module":"/w/prog","address":"0x10"})"
      "\n");
  builder.addOutput(std::string(
      traced_string::records::formatOf(Member::constructor).traceLine));
  builder.finish();
  ASSERT_EQ(model.events.size(), 1U);
  EXPECT_EQ(model.events[0].self, 1U);
  EXPECT_EQ(model.statementOf(model.events[0]), nullptr);
  EXPECT_TRUE(model.statements.empty());
}

} // namespace
