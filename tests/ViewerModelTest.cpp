// The viewer's parts, in-process, on hand-built records: reading records,
// the model of a run, the statements, the text helpers and the page's
// escaping. No program runs here.
#include "PageData.h"
#include "model/Model.h"
#include "records/Records.h"
#include "statements/Statements.h"
#include "statements/Symbolizer.h"
#include "text/Text.h"
#include "views/AnnotatedView.h"
#include "views/HtmlChart.h"
#include "views/TextChart.h"
#include "views/Wording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace viewer;
namespace trace = traced_string::trace;

/// A record of \p member on String \p object holding \p chars.
Record call(Member member, unsigned long long object, std::string chars,
            unsigned long long other = 0) {
  static unsigned long long seq = 0;
  Record record;
  record.seq = ++seq;
  record.pid = 7;
  record.member = member;
  record.object = object;
  record.count = chars.size();
  record.chars = std::move(chars);
  if (other != 0) {
    record.other = other;
  }
  return record;
}

/// A concatenation of \p left, holding \p chars, and \p right.
Record plus(unsigned long long left, std::string chars,
            unsigned long long right, std::string rightChars) {
  Record record = call(Member::concatenation, left, std::move(chars), right);
  record.otherCount = rightChars.size();
  record.otherChars = std::move(rightChars);
  return record;
}

/// The model of \p records with \p output as the program's output.
/// Statements given in advance: one for each record, in order.
class GivenStatements : public StatementFinder {
public:
  explicit GivenStatements(std::vector<std::optional<Statement>> given)
      : statements(std::move(given)) {}
  void prepare(const Model &, std::size_t) override {}
  std::optional<Statement> place(const Model &, std::size_t record) override {
    return record < statements.size() ? statements[record] : std::nullopt;
  }

private:
  std::vector<std::optional<Statement>> statements;
};

Model modelOf(const std::vector<Record> &records, const std::string &output,
              std::vector<std::optional<Statement>> statements = {}) {
  Model model;
  GivenStatements given(std::move(statements));
  RunBuilder builder(model, {}, &given);
  for (const Record &record : records) {
    builder.addRecord(record);
  }
  builder.addOutput(output);
  builder.finish();
  return model;
}

std::string printed(const std::vector<Record> &records) {
  std::string output;
  for (const Record &record : records) {
    output += std::string(formatOf(record.member).traceLine);
  }
  return output;
}

// s3 = s1 + s2, as the demo runs it, without the subscripts of the copies.
const std::vector<Record> kConcatenation = {
    call(Member::constructor, 1, "aaa"),
    call(Member::constructor, 2, "bbb"),
    call(Member::default_constructor, 3, ""),
    plus(1, "aaa", 2, "bbb"),
    call(Member::length_constructor, 4, std::string(6, '\0')),
    call(Member::subscript, 4, std::string(6, '\0')),
    call(Member::const_subscript, 2, "bbb"),
    call(Member::copy_constructor, 5, "aaabbb", 4),
    call(Member::destructor, 4, "aaabbb"),
    call(Member::assignment, 3, "aaabbb", 5),
    call(Member::destructor, 5, "aaabbb"),
    call(Member::destructor, 3, "aaabbb"),
};

TEST(ViewerModel, GivesEachStringItsRolesAndCharacters) {
  const Model model = modelOf(kConcatenation, printed(kConcatenation));
  ASSERT_EQ(model.events.size(), kConcatenation.size());
  const Event &concatenation = model.events[3];
  EXPECT_EQ(concatenation.self, 1U);
  EXPECT_EQ(concatenation.other, 2U);
  EXPECT_EQ(concatenation.selfRole(), Role::operand);
  EXPECT_EQ(concatenation.otherChars.bytes, "bbb");
  const Event &assignment = model.events[9];
  EXPECT_EQ(assignment.selfRole(), Role::assignedTo);
  EXPECT_EQ(assignment.otherRole(), Role::copiedFrom);
  EXPECT_EQ(assignment.before.bytes, "");
  EXPECT_EQ(assignment.after.bytes, "aaabbb");
  EXPECT_EQ(traceText(model, assignment), "#3 \"aaabbb\" ← assigned from #5");
  EXPECT_EQ(chartText(model, model.events[7]), "#5 \"aaabbb\" copied from #4");
}

TEST(ViewerModel, FoldsSubscriptsIntoTheEventBefore) {
  const Model model = modelOf(kConcatenation, printed(kConcatenation));
  const Event &length = model.events[4];
  EXPECT_EQ(length.subscripts, 1U);
  EXPECT_EQ(length.constSubscripts, 1U);
  EXPECT_EQ(model.events[5].foldedInto, 4U);
  EXPECT_EQ(model.events[6].foldedInto, 4U);
  EXPECT_EQ(foldedSubscripts(length), "1× operator[], 1× operator[]const");
  EXPECT_EQ(model.chartEvents.size(), kConcatenation.size() - 2);
}

TEST(ViewerModel, ReusesTheColumnOfAStringThatIsGone) {
  const Model model = modelOf(kConcatenation, printed(kConcatenation));
  // Every String is built while the ones before it live.
  EXPECT_EQ(model.columns, 5U);
  const std::vector<Record> reuse = {
      call(Member::constructor, 1, "a"), call(Member::destructor, 1, "a"),
      call(Member::constructor, 2, "b"), call(Member::constructor, 3, "c")};
  const Model again = modelOf(reuse, printed(reuse));
  EXPECT_EQ(again.columns, 2U);
  EXPECT_EQ(again.life(2)->column, 0U);
  EXPECT_EQ(again.life(3)->column, 1U);
  EXPECT_FALSE(again.life(2)->destroyed);
}

TEST(ViewerModel, MarksLinesNeverPrintedAndKeepsCutLines) {
  const std::vector<Record> records = {call(Member::constructor, 1, "a"),
                                       call(Member::constructor, 2, "b")};
  // Only the first trace line reached the output, in the middle of a line.
  const Model model =
      modelOf(records, "x=" + std::string(trace::kFromCString) + "y\nz");
  ASSERT_EQ(model.events.size(), 5U);
  EXPECT_TRUE(model.events[0].cutAfter);
  EXPECT_TRUE(model.events[2].cutBefore);
  EXPECT_EQ(model.events[2].text, "y");
  EXPECT_EQ(model.events[3].text, "z");
  EXPECT_FALSE(model.events[4].printed);
  EXPECT_EQ(model.counts.notPrinted, 1U);
  EXPECT_EQ(countsText(model), "2 Strings, 2 trace lines (1 not printed)");
}

/// A statement at \p line of the program's own file.
Statement at(unsigned line) {
  Statement statement;
  statement.path = statement.file = "mine.cpp";
  statement.line = line;
  return statement;
}

TEST(ViewerModel,
     CallsACopyAvoidableOnlyWhenItsSourceWasATemporaryOfTheStatement) {
  // #2 is copied into #3 and dies unused, all in one statement: a move
  // would have done. #1 is copied into #4, then printed later: not so.
  const std::vector<Record> records = {
      call(Member::constructor, 1, "kept"),
      call(Member::constructor, 2, "temp"),
      call(Member::copy_constructor, 3, "temp", 2),
      call(Member::const_subscript, 2, "temp"), // the copy reading it
      call(Member::destructor, 2, "temp"),
      call(Member::copy_constructor, 4, "kept", 1),
      call(Member::destructor, 4, "kept"),
      call(Member::const_subscript, 1, "kept"),
  };
  const Model model =
      modelOf(records, printed(records),
              {at(5), at(6), at(6), at(6), at(6), at(7), at(7), at(8)});
  EXPECT_TRUE(model.events[2].avoidable);
  EXPECT_FALSE(model.events[5].avoidable);

  Model unplaced = modelOf(records, printed(records));
  EXPECT_FALSE(unplaced.events[2].avoidable) << "no statements, no claim";
}

TEST(ViewerModel, ReadsRecordsAndRefusesBadOnes) {
  const struct {
    const char *line;
    const char *problem; ///< empty: a good line
  } cases[] = {
      {R"({"seq":1,"pid":2,"member":"constructor","object":1,"count":1,"chars":"\u00b9","stack":[[1,"0x10"]]})",
       ""},
      {R"({"kind":"module","pid":2,"id":1,"path":"/bin/prog"})", ""},
      {R"({"seq":1,"member":"constructor","object":1.7})",
       "\"object\" is not a non-negative whole number"},
      {R"({"seq":1,"member":"constructor","object":-1})",
       "\"object\" is not a non-negative whole number"},
      {R"({"seq":1,"member":"constructor","object":1e300})",
       "\"object\" is not a non-negative whole number"},
      {R"({"seq":1,"member":"constructor","object":1,"count":70000})",
       "\"count\" is out of range"},
      {R"({"seq":1,"member":"grow","object":1})",
       "\"member\" names no traced member"},
      {R"({"member":"constructor","object":1})", "\"seq\" is missing"},
      {R"({"seq":1,"member":"constructor","object":1,"chars":"\u0100"})",
       "\"chars\" holds a character beyond U+00FF"},
      {R"({"seq":1,"member":"constructor","object":1,"stack":[[1,"16"]]})",
       "\"stack\" is not a hexadecimal address"},
      {"{\"seq\":1", "it is not a JSON object"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = parseRecordLine(c.line);
    if (*c.problem == '\0') {
      EXPECT_EQ(std::get_if<std::string>(&parsed), nullptr);
    } else {
      ASSERT_NE(std::get_if<std::string>(&parsed), nullptr);
      EXPECT_EQ(std::get<std::string>(parsed), c.problem);
    }
  }
  const auto good = std::get<Record>(parseRecordLine(cases[0].line));
  EXPECT_EQ(good.chars, "\xB9");
  ASSERT_EQ(good.stack.size(), 1U);
  EXPECT_EQ(good.stack[0].address, 0x10U);
}

TEST(ViewerModel, SkipsARecordLineOverTheLimitWithoutHoldingIt) {
  const std::string records =
      std::string(kMaxRecordLine + 10, 'x') + "\n" +
      R"({"seq":1,"pid":3,"member":"constructor","object":1})" + "\n";
  const Model model = buildModel("", records);
  ASSERT_EQ(model.problems.size(), 1U);
  EXPECT_EQ(model.problems[0],
            "records line 1 is left out: it is longer than 65536 bytes");
  EXPECT_EQ(model.records.size(), 1U);
}

TEST(ViewerModel, ShowsEachLineAsSoonAsItIsComplete) {
  Model model;
  std::vector<std::string> shown;
  RunBuilder builder(model, [&shown](const Model &, const Event &event) {
    shown.push_back(event.isTrace() ? "trace" : event.text);
  });
  builder.addRecords(R"({"seq":1,"pid":3,"member":"constructor","object":1})"
                     "\n");
  builder.addOutput("Name? ");
  EXPECT_TRUE(shown.empty()) << "a line begun waits for a quiet moment";
  builder.addOutput({});
  EXPECT_EQ(shown, (std::vector<std::string>{"Name? "}));
  // A trace line split between two pieces is found whole.
  const std::string line = trace::kFromCString;
  builder.addOutput(line.substr(0, 3));
  builder.addOutput({});
  builder.addOutput(line.substr(3) + "ok\n");
  EXPECT_EQ(shown, (std::vector<std::string>{"Name? ", "trace", "ok"}));
  builder.finish();
  EXPECT_TRUE(model.events[0].cutAfter);
  EXPECT_EQ(model.events[1].self, 1U);
}

TEST(ViewerText, ValidatesUtf8) {
  const struct {
    std::string bytes;
    std::size_t length;
  } cases[] = {
      {"a", 1},
      {"\xC3\xA9", 2},
      {"\xE4\xB8\xAD", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xC0\xAF", 0},         // overlong
      {"\xED\xA0\x80", 0},     // a surrogate
      {"\xF4\x90\x80\x80", 0}, // beyond U+10FFFF
      {"\xE4\xB8", 0},         // cut short
      {"\xB9\xB9", 0},         // GBK, not UTF-8
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(showOutput(c.bytes));
    EXPECT_EQ(utf8SequenceAt(c.bytes, 0), c.length);
  }
}

TEST(ViewerText, ShowsControlCharactersAsEscapes) {
  const struct {
    const char *bytes;
    const char *shown;
  } cases[] = {
      {"\x1B[2J", "\\e[2J"},
      {"bell\a", "bell\\x07"},
      {"a\rb", "a\\rb"},
      {"\xC2\x9B"
       "1m",
       "\\xC2\\x9B1m"},
      {"tab\tstays", "tab\tstays"},
      {"\xFF!", "\\xFF!"},
      {"中文 →", "中文 →"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(showOutput(c.bytes), c.shown);
  }
  EXPECT_EQ(quoted(std::string("a\0\"\\\x1B", 5), 5), R"("a\0\"\\\x1B")");
  EXPECT_EQ(quoted("abcdef", 6, 3), "\"abc\"…");
}

TEST(ViewerText, MeasuresAndCutsByTerminalColumns) {
  EXPECT_EQ(displayWidth("abc"), 3U);
  EXPECT_EQ(displayWidth("构造函数"), 8U);
  EXPECT_EQ(displayWidth("e\xCC\x81"), 1U); // a combining accent takes none
  EXPECT_EQ(cutToWidth("构造函数", 5), "构造…");
  EXPECT_EQ(cutToWidth("abc", 3), "abc");
  EXPECT_EQ(padded("中", 4), "中  ");
  EXPECT_EQ(rightAligned("7", 3), "  7");
  EXPECT_EQ(trimmedRight("a  "), "a");
}

TEST(ViewerView, KeepsEveryComposedLineWithin80Columns) {
  const std::string longChars(200, 'x');
  const std::vector<Record> records = {
      call(Member::constructor, 1, longChars),
      call(Member::copy_constructor, 1234567, longChars, 1),
      call(Member::length_constructor, 3, std::string(40, '\0'))};
  Statement statement = at(12);
  statement.text = "auto copy = some_function_with_a_long_name(and_arguments, "
                   "that_go_on, and_on, and_on);";
  const Model model = modelOf(records, "", {statement, statement, statement});
  std::ostringstream out;
  printAnnotated(out, model, {});
  std::istringstream lines(out.str());
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(displayWidth(line), kViewWidth) << line;
  }
  EXPECT_EQ(count, 4U) << out.str(); // the statement, then three lines
}

/// The chart of \p records, printed with \p output, as lines.
std::vector<std::string> chartLines(const std::vector<Record> &records,
                                    const std::string &output) {
  const Model model = modelOf(records, output);
  std::ostringstream out;
  printTextChart(out, model, "killed by signal 6 (Aborted)");
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

TEST(ViewerChart, MarksStringsNeverDestroyedAndLinesNeverPrinted) {
  const std::vector<Record> records = {call(Member::constructor, 1, "kept"),
                                       call(Member::constructor, 2, "lost")};
  // Only the first trace line was printed; the output has no last line
  // feed and a blank line.
  const auto lines =
      chartLines(records, std::string(trace::kFromCString) + "\nend of output");
  const std::vector<std::string> expected = {
      "   1  1     #1 \"kept\" built", "   2  |     |",
      "   3  |     | end of output",
      "   4  |  2  #2 \"lost\" built [not printed]",
      std::string(" end  ?  ?  #1, #2 never destroyed; the program ended: ") +
          "killed by signal 6 (Aborted)"};
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), expected);
}

TEST(ViewerChart, PutsLongSubscriptCountsOnALineOfTheirOwn) {
  // Ten Strings alive make the row wide.
  std::vector<Record> records;
  for (unsigned long long n = 1; n <= 10; ++n) {
    records.push_back(call(Member::constructor, n, std::string(30, 'x')));
  }
  records.push_back(
      call(Member::copy_constructor, 11, std::string(30, 'x'), 1));
  for (int i = 0; i < 30; ++i) {
    records.push_back(call(Member::const_subscript, 1, std::string(30, 'x')));
  }
  const auto lines = chartLines(records, printed(records));
  ASSERT_GE(lines.size(), 3U);
  const std::string &copy = lines[lines.size() - 3];
  EXPECT_NE(copy.find("#11 \"xxxx"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("30×"), std::string::npos) << copy;
  EXPECT_EQ(lines[lines.size() - 2],
            "      |  |  |  |  |  |  |  |  |  |  |    30× operator[]const");
}

TEST(ViewerChart, WidensItsColumnsForLargeNumbers) {
  std::vector<Record> records;
  for (unsigned long long n = 1; n <= 120; ++n) {
    records.push_back(call(Member::constructor, n, "s"));
    records.push_back(call(Member::destructor, n, "s"));
  }
  const Model model = modelOf(records, printed(records));
  EXPECT_EQ(model.columns, 1U);
  const auto lines = chartLines(records, printed(records));
  EXPECT_EQ(lines.back(), " 240  x   #120 \"s\" destroyed");
}

TEST(ViewerSymbolizer, ParsesAnswersWithInlinedFrames) {
  const std::string output = "0x0000000000001234\n"
                             "String::String(char const*)\n"
                             "/src/String.cpp:42\n"
                             "main\n"
                             "/home/me/mine.cpp:8 (discriminator 2)\n"
                             "0x0000000000005678\n"
                             "??\n"
                             "??:0\n";
  const auto answers = parseSymbolizerOutput(output);
  ASSERT_EQ(answers.size(), 2U);
  ASSERT_EQ(answers[0].size(), 2U);
  EXPECT_EQ(answers[0][1].function, "main");
  EXPECT_EQ(answers[0][1].file, "/home/me/mine.cpp");
  EXPECT_EQ(answers[0][1].line, 8U);
  EXPECT_TRUE(answers[1].empty());

  const auto llvm =
      parseLlvmSymbolizerOutput("push_back(String&&)\n"
                                "/usr/include/stl_vector.h:1294:9\n"
                                "main\n"
                                "/home/me/mine.cpp:12:13\n"
                                "\n"
                                "??\n"
                                "??:0:0\n"
                                "\n");
  ASSERT_EQ(llvm.size(), 2U);
  ASSERT_EQ(llvm[0].size(), 2U);
  EXPECT_EQ(llvm[0][1].file, "/home/me/mine.cpp");
  EXPECT_EQ(llvm[0][1].line, 12U);
  EXPECT_TRUE(llvm[1].empty());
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
    case 14:
      return "  Person twin = ada; // a copy";
    case 20:
      return "    results.push_back(pick(i));";
    default:
      return "  }";
    }
  };
  const struct {
    const char *name;
    std::vector<SourceFrame> frames;
    const char *place; ///< empty: no statement
    const char *text;
  } cases[] = {
      {"through the standard library",
       {{"String::String(String const&)", "/w/string/src/String.cpp", 40},
        {"void std::_Construct<String>()",
         "/usr/include/c++/12/bits/stl_construct.h", 119},
        {"std::vector<String>::push_back(String&&)",
         "/usr/include/c++/12/bits/stl_vector.h", 1294},
        {"main", "/w/pa.cpp", 20}},
       "pa.cpp:20",
       "results.push_back(pick(i));"},
      {"through a copy the compiler wrote",
       {{"Person::Person(Person const&)", "/w/pa.cpp", 6},
        {"main", "/w/pa.cpp", 14}},
       "pa.cpp:14 (member of Person)",
       "Person twin = ada;"},
      {"outside the folder",
       {{"main", "/elsewhere/x.cpp", 3}},
       "/elsewhere/x.cpp:3",
       "}"},
      {"only system code", {{"std::f()", "/usr/include/x.h", 3}}, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto statement = statementOf(c.frames, "/w", source);
    if (*c.place == '\0') {
      EXPECT_FALSE(statement.has_value());
      continue;
    }
    ASSERT_TRUE(statement.has_value());
    EXPECT_EQ(placeText(*statement), c.place);
    EXPECT_EQ(statement->text, c.text);
  }
}

TEST(ViewerPage, EscapesTextAndData) {
  EXPECT_EQ(escaped("a<b & \"c\"\t\x01"), "a&lt;b &amp; &quot;c&quot;\t\\x01");
  const std::vector<Record> records = {
      call(Member::constructor, 1, "</script><b>&")};
  const Model model = modelOf(records, printed(records) + "<i>\t&</i>\n");
  std::ostringstream page;
  writeHtmlChart(page, model, "prog <x>", "exit status 0");
  const std::string html = page.str();
  EXPECT_NE(
      html.find("Lifetimes of the Strings in <code>prog &lt;x&gt;</code>"),
      std::string::npos);
  EXPECT_NE(html.find("| &lt;i&gt;\t&amp;&lt;/i&gt;"), std::string::npos);
  // The run's data holds the characters, but never a closing tag, and is
  // well-formed JSON whose table of texts gives them back unchanged.
  const std::size_t data = html.find("<script type=\"application/json\"");
  ASSERT_NE(data, std::string::npos);
  const std::size_t start = html.find('>', data) + 1;
  const std::size_t end = html.find("</script>", data);
  const std::string json = html.substr(start, end - start);
  EXPECT_EQ(json.find("</"), std::string::npos);
  const PageData run = parsePageData(json);
  const std::vector<std::string> &texts = run.texts;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "\"</script><b>&\""),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "<i>\t&</i>"), texts.end());
  // The constructor's line: its member, its String, its characters.
  const std::vector<std::vector<std::size_t>> &lines = run.lines;
  ASSERT_EQ(lines.size(), 2U);
  // A field left out at the end of a line is 0.
  const auto field = [](const std::vector<std::size_t> &line, std::size_t k) {
    return k < line.size() ? line[k] : 0;
  };
  EXPECT_EQ(field(lines[0], 0), static_cast<std::size_t>(Member::constructor));
  EXPECT_EQ(field(lines[0], 1), 1U);
  EXPECT_EQ(texts.at(field(lines[0], 2)), "\"</script><b>&\"");
  EXPECT_EQ(texts.at(field(lines[1], 2)), "<i>\t&</i>");
  EXPECT_NE(html.find("id=\"now\""), std::string::npos);
}

} // namespace
