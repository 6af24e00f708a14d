// What the viewer says of hand-built runs, in-process: the sentences of
// single events, the limits of its hints and of its chart, and runs of
// several processes.
#include "HandBuiltRuns.h"
#include "TestPrograms.h"
#include "narration/Marks.h"
#include "records/Records.h"
#include "run/Wsl.h"
#include "text/Text.h"
#include "views/AnnotatedView.h"
#include "views/TextChart.h"
#include "views/Wording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace viewer;
using namespace viewer::handbuilt;
namespace trace = traced_string::trace;

/// The text of the file at \p path, under the source folder.
std::string sourceFile(const std::string &path) {
  std::ifstream file(std::string(SOURCE_DIR "/") + path);
  return {std::istreambuf_iterator<char>(file),
          std::istreambuf_iterator<char>()};
}

/// The name of the constant of traced_string/TraceLines.h that holds \p line
/// ("kCopy"), read from the header's text: each `constexpr char kName[] =`
/// and its literals up to the `;`, their escapes decoded. (Read by hand:
/// <regex> would take this file longer to compile than all the rest.)
std::string traceConstantOf(std::string_view line) {
  const std::string header =
      sourceFile("string/include/traced_string/TraceLines.h");
  const std::string opening = "constexpr char ";
  const std::string afterName = "[] =";
  for (std::size_t at = header.find(opening); at != std::string::npos;
       at = header.find(opening, at + 1)) {
    const std::size_t nameEnd = header.find(afterName, at);
    if (nameEnd == std::string::npos) {
      break;
    }
    std::string bytes;
    bool inside = false;
    for (std::size_t i = nameEnd + afterName.size();
         i < header.size() && (inside || header[i] != ';'); ++i) {
      const char c = header[i];
      if (c == '"') {
        inside = !inside;
      } else if (inside && c == '\\' && header[i + 1] == 'x') {
        bytes +=
            static_cast<char>(std::stoi(header.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else if (inside && c == '\\') {
        bytes += header[++i] == 'n' ? '\n' : header[i];
      } else if (inside) {
        bytes += c;
      }
    }
    if (bytes == line) {
      const std::size_t nameStart = at + opening.size();
      return header.substr(nameStart, nameEnd - nameStart);
    }
  }
  return {};
}

// A traced member is a row of the records' table plus its sentences: this
// test, over every member, names what a new one still lacks. The compiler
// names the rest: each switch over the members has no default.
TEST(ViewerMembers, EveryMemberHasItsTableRowSentencesDocsAndTest) {
  const std::string recordsDoc = sourceFile("docs/run-records.md");
  const std::size_t membersRow = recordsDoc.find("| `member` |");
  ASSERT_NE(membersRow, std::string::npos);
  const std::string recordsDocMembers = recordsDoc.substr(
      membersRow, recordsDoc.find('\n', membersRow) - membersRow);
  const std::string recordsTest = sourceFile("tests/RunRecordsTest.cpp");
  ASSERT_FALSE(recordsTest.empty());
  // The fuzzer expects String's trace lines itself and through the tests'
  // helpers; MovableString's own, its tests.
  const std::string fuzzer = sourceFile("fuzz/StringFuzzer.cpp") +
                             sourceFile("tests/support/ExpectedTrace.h");
  const std::string movableTest = sourceFile("tests/MovableStringTest.cpp");
  std::set<std::string_view> names;
  std::set<std::string_view> glosses;
  std::set<std::string_view> lines;
  // Every value the enumeration's type holds: a member beyond the table
  // would have a gloss, which each member must have.
  for (unsigned value = 0; value <= 0xFFU; ++value) {
    const auto member = static_cast<Member>(value);
    if (value >= kMemberCount) {
      EXPECT_TRUE(glossOf(member).empty() && utf8TraceText(member).empty())
          << "member " << value << " has no row in kMembers";
      continue;
    }
    const auto &format = formatOf(member);
    const std::string name(format.recordName);
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(format.recordName).second) << "record name twice";
    EXPECT_TRUE(lines.insert(format.traceLine).second) << "trace line twice";
    EXPECT_FALSE(utf8TraceText(member).empty()) << "no UTF-8 trace text";
    EXPECT_TRUE(glosses.insert(glossOf(member)).second &&
                !glossOf(member).empty())
        << "no gloss of its own (Wording.cpp)";
    EXPECT_NE(memberNamed(name), std::nullopt);
    // A member that builds, changes or destroys a String marks it.
    const std::vector<Record> records = {
        call(Member::constructor, 1, "a"), call(Member::constructor, 2, "b"),
        format.other == Role::operand
            ? plus(1, "a", 2, "b")
            : call(member, isConstructor(member) ? 3 : 1, "a",
                   format.other == Role::none ? 0 : 2)};
    const EventsAsTheyCome run = eventsOf(records, printed(records));
    EXPECT_EQ(marksOf(run.model, run.events.back()).empty(),
              format.self == Role::read)
        << "its marks on the charts";
    EXPECT_NE(recordsDocMembers.find("`" + name + "`"), std::string::npos)
        << "not in docs/run-records.md's list of members";
    EXPECT_NE(recordsTest.find("\"" + name + "\""), std::string::npos)
        << "no test of its record in tests/RunRecordsTest.cpp";
    const std::string constant = traceConstantOf(format.traceLine);
    EXPECT_FALSE(constant.empty()) << "its trace line is not in TraceLines.h";
    const bool movesOnly = format.other == Role::movedFrom;
    EXPECT_NE((movesOnly ? movableTest : fuzzer).find("trace::" + constant),
              std::string::npos)
        << (movesOnly ? "tests/MovableStringTest.cpp" : "fuzz/StringFuzzer.cpp")
        << " never expects its trace line, " << constant;
  }
}

// The cases rule out simple cutting at the first bracket or the last "::". "(anonymous
// namespace)::byValue(String)" opens with a bracket that is no parameter list, and apply<int> has
// both "::" and "(" inside its parameters. Parameters shrink to "…", none or void to "()", and
// main loses its brackets altogether.
TEST(ViewerWording, NamesAFunctionOfTheProgramsOwnShortly) {
  const struct {
    const char *demangled;
    const char *shown;
  } cases[] = {
      {"main", "main"},
      {"main()", "main"},
      {"(anonymous namespace)::byValue(String)", "byValue(…)"},
      {"Dog::clone() const", "clone()"},
      {"f(void)", "f()"},
      {"Animal::Animal(char const*)", "Animal(…)"},
      {"void apply<int>(std::function<void (int)> const&)", "apply<int>(…)"},
      {"std::map<int, int>::at(int const&)", "at(…)"},
      {"main::{lambda()#1}::operator()() const", "lambda"},
      {"", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ownFunctionName(c.demangled), c.shown) << c.demangled;
  }
}

// Each noun takes its number by itself: a constructor and a destructor of #1 are two trace lines
// but still one String.
TEST(ViewerWording, CountsInTheSingularAndThePlural) {
  const std::vector<Record> one = {call(Member::constructor, 1, "a")};
  EXPECT_EQ(countsText(modelOf(one, printed(one))), "1 String, 1 trace line");
  const std::vector<Record> two = {call(Member::constructor, 1, "a"),
                                   call(Member::destructor, 1, "a")};
  EXPECT_EQ(countsText(modelOf(two, printed(two))), "1 String, 2 trace lines");
}

// Where the page is, and the command that opens it, quoted for the shell
// where it must be: xdg-open, or Windows' browser under WSL. (The whole
// sentence is a row of the sentences table.)
TEST(ViewerWording, SaysWhereThePageIsAndHowToOpenIt) {
  const struct {
    const char *file;
    bool wsl;
    std::string command; ///< what the sentence ends with
  } cases[] = {
      {"build/mine.html", false, "xdg-open build/mine.html"},
      {"my page's.html", false, "xdg-open 'my page'\\''s.html'"},
      {"build/mine.html", true,
       "explorer.exe \"$(wslpath -w build/mine.html)\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    const std::string said = pageWrittenText(c.file, c.wsl);
    ASSERT_GT(said.size(), c.command.size());
    const std::size_t commandAt = said.size() - c.command.size();
    EXPECT_EQ(said.substr(commandAt), c.command);
    // The file is named as it was given before the command.
    EXPECT_LT(said.find(c.file), commandAt) << said;
  }
  EXPECT_TRUE(isWslRelease("5.15.153.1-microsoft-standard-WSL2"));
  EXPECT_TRUE(isWslRelease("4.4.0-19041-Microsoft"));
  EXPECT_FALSE(isWslRelease("6.1.0-18-amd64"));
}

/// Marks as text: "other:source self:copied".
std::string marksText(const Model &model, const Event &event) {
  // The text is empty only before the first mark, so marks are parted by one space with none in
  // front; an event without marks gives an empty text.
  std::string text;
  for (const MarkOn &mark : marksOf(model, event)) {
    text += std::string(text.empty() ? "" : " ") +
            (mark.who == Who::self ? "self:" : "other:") +
            std::string(classOf(mark.mark));
  }
  return text;
}

// The list has one entry per chart row, in order. Where an event concerns two Strings, the other
// one's mark is expected before the event's own, so a change in the order of marksOf() fails here
// too.
TEST(ViewerMarks, MarkEachStringOfAnEventByItsRole) {
  const std::vector<Record> records = concatenationRecords();
  const Model model = modelOf(records, printed(records));
  const std::vector<std::string> expected = {
      "self:built",                 // #1 "aaa"
      "self:built",                 // #2 "bbb"
      "self:built",                 // #3 ""
      "other:operand self:operand", // #1 + #2
      "self:built",                 // #4 for operator+
      "other:source self:copied",   // #5 copied from #4
      "self:destroyed",             // #4
      "other:source self:assigned", // #3 = #5
      "self:destroyed",             // #5
      "self:destroyed",             // #3
  };
  std::vector<std::string> marks(model.chartEvents.size());
  // chartEvents holds indices into events, not events themselves, so each must be looked up before
  // its marks are taken.
  std::transform(
      model.chartEvents.begin(), model.chartEvents.end(), marks.begin(),
      [&](std::size_t i) { return marksText(model, model.events[i]); });
  EXPECT_EQ(marks, expected);
}

// Each arrow is written with its row, counted from 0, and with its slots unfilled, so the test
// fixes where an arrow stands and which way it points. Row 3 is #1 + #2 and sends two arrows to
// the String built on the next row; rows 5 and 7 are the copy and the assignment.
TEST(ViewerMarks, DrawArrowsFromSourceToTarget) {
  const std::vector<Record> records = concatenationRecords();
  const Model model = modelOf(records, printed(records));
  std::vector<std::string> arrows;
  for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
    const std::vector<Arrow> drawn = arrowsOf(model, row);
    std::transform(drawn.begin(), drawn.end(), std::back_inserter(arrows),
                   [row](const Arrow &arrow) {
                     return std::to_string(row) + " " + arrowPattern(arrow);
                   });
  }
  EXPECT_EQ(arrows, (std::vector<std::string>{
                        "3 #{self} → #{next} (concatenation)",
                        "3 #{other} → #{next} (concatenation)",
                        "5 #{other} → #{self} (copy)",
                        "7 #{other} → #{self} (assignment)",
                    }));
  // operator+'s operands go only into the working String it builds.
  const std::vector<Record> other = {
      call(Member::constructor, 1, "a"), call(Member::constructor, 2, "b"),
      plus(1, "a", 2, "b"), call(Member::constructor, 3, "c")};
  const Model unrelated = modelOf(other, printed(other));
  // Row 2 is the operator+, and the constructor of #3 follows it directly: being next is not
  // enough to receive the operands' arrows.
  EXPECT_TRUE(arrowsOf(unrelated, 2).empty());
}

TEST(ViewerMarks, MarkASelfAssignmentOnceAsAssigned) {
  const std::vector<Record> records = {call(Member::constructor, 1, "a"),
                                       call(Member::assignment, 1, "a", 1)};
  const Model model = modelOf(records, printed(records));
  EXPECT_EQ(marksText(model, model.events[1]), "self:assigned");
  EXPECT_TRUE(arrowsOf(model, 1).empty());
}

TEST(ViewerMarks, MarkNothingOfAnotherProcess) {
  const std::vector<Record> records = {
      call(Member::constructor, 1, "a"),
      from(8, call(Member::copy_constructor, 2, "a", 1))};
  const Model model = modelOf(records, printed(records));
  EXPECT_EQ(marksText(model, model.events[0]), "self:built");
  EXPECT_EQ(marksText(model, model.events[1]), "");
  EXPECT_TRUE(arrowsOf(model, 1).empty());
  // Nor does it get a life or a column in the charts.
  EXPECT_EQ(model.life(2), nullptr);
  EXPECT_EQ(model.columns, 1U);
}

TEST(ViewerModel, CallsAStringShortLivedUpToItsLimitOfRows) {
  // Four rows, as the page says.
  for (const std::size_t rows : {std::size_t{4}, std::size_t{5}}) {
    SCOPED_TRACE(rows);
    std::vector<Record> records = {call(Member::constructor, 1, "s")};
    for (std::size_t k = 1; k < rows; ++k) {
      records.push_back(call(Member::constructor, 1 + k, "o"));
    }
    records.push_back(call(Member::destructor, 1, "s"));
    const Model model = modelOf(records, printed(records));
    EXPECT_EQ(model.life(1)->span(), rows);
    EXPECT_EQ(model.life(1)->shortLived(), rows == 4);
  }
}

TEST(ViewerModel, NoMoveHintWhereTheSourceWasBuiltInAnotherStatement) {
  // #1 is built at line 5, copied at line 6 and destroyed there, unused:
  // it was no temporary of the copy's statement.
  const std::vector<Record> records = {
      call(Member::constructor, 1, "named"),
      call(Member::copy_constructor, 2, "named", 1),
      call(Member::destructor, 1, "named"),
  };
  const Model model = modelOf(records, printed(records), {at(5), at(6), at(6)});
  EXPECT_TRUE(avoidableLines(model).empty());
  // #4, a temporary of line 8, is copied into #5 and then read again (by
  // line 8's own code, not by the copy) before it dies: a move would not do.
  const std::vector<Record> reused = {
      call(Member::constructor, 4, "temp"),
      call(Member::copy_constructor, 5, "temp", 4),
      call(Member::constructor, 6, "other"),
      call(Member::const_subscript, 4, "temp"),
      call(Member::destructor, 4, "temp"),
  };
  const Model again =
      modelOf(reused, printed(reused), {at(8), at(8), at(8), at(8), at(8)});
  EXPECT_TRUE(avoidableLines(again).empty());
}

TEST(ViewerModel, ReadsALastRecordLineWithoutALineFeedAndTellsBadOnes) {
  const Model model =
      buildModel("", "not json\n"
                     R"({"seq":1,"pid":3,"member":"constructor",)"
                     R"("object":1,"count":0,"chars":""})");
  EXPECT_EQ(model.records.size(), 1U);
  EXPECT_EQ(model.problems,
            (std::vector<std::string>{leftOutText(
                1, recordProblemText(RecordProblem::notAnObject))}));
}

// The limit is on the line without its line feed, which is added only after the length has been
// checked. A line of the limit is read; one byte more leaves no record and a problem.
TEST(ViewerModel, ReadsARecordLineOfExactlyTheLengthLimit) {
  for (const std::size_t length : {kMaxRecordLine, kMaxRecordLine + 1}) {
    SCOPED_TRACE(length);
    std::string line =
        R"({"seq":1,"pid":3,"member":"constructor","object":1,"count":0,"chars":"")";
    // Spaces before the closing brace are valid JSON, so length alone can make the line bad. The 1
    // taken off leaves room for the brace: 80 characters padded to 100 get 19 spaces and "}". The
    // limit must exceed the unpadded text, or the unsigned subtraction wraps around.
    line += std::string(length - line.size() - 1, ' ') + "}";
    ASSERT_EQ(line.size(), length);
    const Model model = buildModel("", line + "\n");
    EXPECT_EQ(model.problems.empty(), length == kMaxRecordLine);
    EXPECT_EQ(model.records.size(), length == kMaxRecordLine ? 1U : 0U);
  }
}

TEST(ViewerChart, ShowsOutputCutByTraceLinesAndNoLifelineAfterDestruction) {
  const std::vector<Record> records = {call(Member::constructor, 1, "a"),
                                       call(Member::destructor, 1, "a"),
                                       call(Member::constructor, 2, "b")};
  // "xy" is printed around the first two trace lines.
  const std::string output = "x" + std::string(trace::kFromCString) +
                             std::string(trace::kDestructor) + "y\n" +
                             std::string(trace::kFromCString);
  const auto lines = chartOf(modelOf(records, output));
  // Only the last six lines are compared, which leaves out whatever heads the chart. There must be
  // at least six, or the iterator would point before the beginning.
  const std::vector<std::string> rows(lines.end() - 6, lines.end());
  // The "…" stands on the side where trace lines cut the output. After the "x" of row 3 the column
  // of #1 is empty in row 4, and #2 takes it over in row 5.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "   1     | x…",
                      "   2  1  #1 \"a\" built",
                      "   3  x  #1 \"a\" destroyed",
                      "   4     | …y",
                      "   5  2  #2 \"b\" built",
                      " end  ?  #2 never destroyed",
                  }));
}

TEST(ViewerChart, NamesEachStringsStatementInItsKey) {
  const std::vector<Record> records = {call(Member::constructor, 1, "aaa"),
                                       call(Member::destructor, 1, "aaa")};
  Statement built = at(5);
  built.memberOf = "Person";
  const Model model = modelOf(records, printed(records), {built, at(9)});
  const auto lines = chartOf(model);
  // std::find compares whole lines, so this also checks that nothing follows the place, such as
  // the "member of Person" that a title shows.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  #1 \"aaa\"  mine.cpp:5"),
            lines.end());
}

TEST(ViewerChart, KeepsSubscriptCountsOnTheRowUpTo80Columns) {
  // Rows of every width around 80 columns: the more Strings alive and the
  // longer the characters, the wider. The counts stay on a row that is at
  // most 80 columns with them, and go below one that would be wider.
  const std::string counts = " (1× operator[])";
  // These two record that the loops really met both sides of the boundary. Without them the test
  // could pass on rows that are all far from 80 columns.
  bool exactly80 = false;
  bool exactly81 = false;
  for (unsigned long long alive = 10; alive <= 16; ++alive) {
    for (std::size_t chars = 1; chars <= kCharsShown; ++chars) {
      std::vector<Record> records;
      for (unsigned long long n = 1; n <= alive; ++n) {
        records.push_back(
            call(Member::constructor, n, std::string(chars, 'c')));
      }
      records.push_back(subscript(alive, std::string(chars, 'c'), 0));
      const auto lines = chartOf(modelOf(records, printed(records)));
      // The quote after the number matters: it keeps a closing line such as "#2 never destroyed"
      // from being taken for the String's row.
      const std::string built = "#" + std::to_string(alive) + " \"";
      // Searches from the end, since the rows come last and the key above them can hold the same
      // number and characters. The result is used unchecked, so the row must exist.
      const auto row = *std::find_if(
          lines.rbegin(), lines.rend(), [&](const std::string &line) {
            return line.find(built) != std::string::npos;
          });
      const bool below = row.find(counts) == std::string::npos;
      // The width the row has, or would have, with its counts on it. The counts take 16 columns,
      // so a row of 64 without them makes 80 and keeps them, while one of 65 makes 81 and has them
      // below.
      const std::size_t width =
          displayWidth(row) + (below ? displayWidth(counts) : 0);
      EXPECT_EQ(below, width > 80) << row;
      exactly80 = exactly80 || (!below && width == 80);
      exactly81 = exactly81 || (below && width == 81);
    }
  }
  EXPECT_TRUE(exactly80 && exactly81);
}

// Within one process a subscript is counted on an earlier line of the chart. Here it comes from
// process 8 right after a line of the first process, so it must keep a row of its own and leave
// that line's count at 0.
TEST(ViewerProcesses, NeverFoldsASubscriptIntoAnotherProcesssLine) {
  const std::vector<Record> records = {
      call(Member::constructor, 1, "a"),
      from(8, subscript(2, "b", 0)),
  };
  const Model model = modelOf(records, printed(records));
  EXPECT_EQ(model.chartEvents.size(), 2U);
  EXPECT_EQ(model.events[0].subscripts, 0U);
}

TEST(ViewerProcesses, TellsLinesNotPrintedFromLinesPerhapsPrinted) {
  // The child (8) forked after the parent's #1: its numbers go on from 2.
  // Two constructor lines could be either process's; the destructor line
  // that nobody printed is known not to have been printed.
  const std::vector<Record> records = {
      call(Member::constructor, 1, "a"),
      from(8, call(Member::constructor, 2, "child")),
      call(Member::constructor, 3, "parent"),
      call(Member::destructor, 1, "a"),
  };
  const std::string ctor(trace::kFromCString);
  const Model model = modelOf(records, ctor + ctor + ctor);
  std::vector<std::string> texts(model.events.size());
  std::transform(model.events.begin(), model.events.end(), texts.begin(),
                 [&](const Event &event) {
                   return traceText(model, event) + printedText(event);
                 });
  EXPECT_EQ(texts, (std::vector<std::string>{
                       R"(#1 "a")",
                       "(process unknown: not labelled)",
                       "(process unknown: not labelled)",
                       // The first process's lines left over come first.
                       R"(#3 "parent" [printed? unknown])",
                       R"(#1 "a" [not printed])",
                       R"(#2 "child" (pid 8) [printed? unknown])",
                   }));
  EXPECT_EQ(model.counts.notPrinted, 1U);
  EXPECT_EQ(model.counts.unlabelled, 2U);
  EXPECT_EQ(model.counts.threadUnknown, 0U);
  EXPECT_EQ(model.counts.built, 2U);
  EXPECT_EQ(model.counts.traceLines, 6U);
}

} // namespace
