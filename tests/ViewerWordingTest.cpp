// What the viewer says of hand-built runs, in-process: the sentences of
// single events, the limits of its hints and of its chart, and runs of
// several processes.
#include "HandBuiltRuns.h"
#include "records/Records.h"
#include "text/Text.h"
#include "views/AnnotatedView.h"
#include "views/Marks.h"
#include "views/TextChart.h"
#include "views/Wording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace viewer;
using namespace viewer::handbuilt;
namespace trace = traced_string::trace;

/// \p record as process \p pid wrote it.
Record from(unsigned long long pid, Record record) {
  record.pid = pid;
  return record;
}

/// A subscript of String \p object at \p offset, or without an offset.
Record subscript(unsigned long long object, std::string chars,
                 std::optional<unsigned long long> offset) {
  Record record = call(Member::subscript, object, std::move(chars));
  record.offset = offset;
  return record;
}

TEST(ViewerWording, SaysWhatEachEventIsAbout) {
  const struct {
    const char *name;
    std::vector<Record> records; ///< the last one's event is described
    const char *trace;
    const char *chart;
  } cases[] = {
      {"a String not known",
       {call(Member::constructor, 0, "x")},
       R"(#? "x")",
       R"(#? "x" built)"},
      {"an offset of 0",
       {subscript(1, "ab", 0)},
       R"(#1 "ab" [0])",
       "#1 operator[]"},
      {"no offset",
       {subscript(1, "ab", std::nullopt)},
       R"(#1 "ab" [?])",
       "#1 operator[]"},
      {"assigned from itself",
       {call(Member::constructor, 1, "s"), call(Member::assignment, 1, "s", 1)},
       R"(#1 "s" ← assigned from itself)",
       R"(#1 assigned from itself: "s")"},
      {"another process",
       {call(Member::constructor, 1, "a"),
        from(8, call(Member::destructor, 2, "b"))},
       R"(#2 "b" (pid 8))",
       R"(#2 "b" destroyed (pid 8))"},
      {"operator+",
       {plus(1, "a", 2, "b")},
       R"(#1 "a" + #2 "b")",
       R"(#1 + #2 ("a" + "b"))"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Model model = modelOf(c.records, printed(c.records));
    const Event &event = model.events.back();
    EXPECT_EQ(traceText(model, event), c.trace);
    EXPECT_EQ(chartText(model, event), c.chart);
  }
}

TEST(ViewerWording, TitlesAMarkerWithItsLineAndStatement) {
  const std::vector<Record> records = {call(Member::constructor, 1, "a"),
                                       call(Member::destructor, 1, "a")};
  Statement built = at(5);
  built.memberOf = "Person";
  const Model model = modelOf(records, printed(records), {built});
  const auto title = [&](const Event &event) {
    return fill(titlePattern(model, event), [&](std::string_view slot) {
      return slotValue(model, event, slot);
    });
  };
  EXPECT_EQ(title(model.events[0]), "line 1: 构造函数 (constructor) — #1 "
                                    "\"a\" — mine.cpp:5 (member of Person)");
  EXPECT_EQ(title(model.events[1]),
            "line 2: 析构函数执行... (destructor) — #1 \"a\"");
}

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

TEST(ViewerWording, CountsInTheSingularAndThePlural) {
  const std::vector<Record> one = {call(Member::constructor, 1, "a")};
  EXPECT_EQ(countsText(modelOf(one, printed(one))), "1 String, 1 trace line");
  const std::vector<Record> two = {call(Member::constructor, 1, "a"),
                                   call(Member::destructor, 1, "a")};
  EXPECT_EQ(countsText(modelOf(two, printed(two))), "1 String, 2 trace lines");
}

/// Marks as text: "other:source self:copied".
std::string marksText(const Model &model, const Event &event) {
  std::string text;
  for (const MarkOn &mark : marksOf(model, event)) {
    text += std::string(text.empty() ? "" : " ") +
            (mark.who == Who::self ? "self:" : "other:") +
            std::string(classOf(mark.mark));
  }
  return text;
}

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
  std::transform(
      model.chartEvents.begin(), model.chartEvents.end(), marks.begin(),
      [&](std::size_t i) { return marksText(model, model.events[i]); });
  EXPECT_EQ(marks, expected);
}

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
  EXPECT_EQ(avoidableOnPage(model), "");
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
  EXPECT_EQ(avoidableOnPage(again), "");
}

TEST(ViewerModel, ReadsALastRecordLineWithoutALineFeedAndTellsBadOnes) {
  const Model model =
      buildModel("", "not json\n"
                     R"({"seq":1,"pid":3,"member":"constructor",)"
                     R"("object":1,"count":0,"chars":""})");
  EXPECT_EQ(model.records.size(), 1U);
  EXPECT_EQ(model.problems,
            (std::vector<std::string>{"records line 1 is left out: it is not a "
                                      "JSON object"}));
}

TEST(ViewerModel, ReadsARecordLineOfExactlyTheLengthLimit) {
  for (const std::size_t length : {kMaxRecordLine, kMaxRecordLine + 1}) {
    SCOPED_TRACE(length);
    std::string line =
        R"({"seq":1,"pid":3,"member":"constructor","object":1,"count":0,"chars":"")";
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
  const std::vector<std::string> rows(lines.end() - 6, lines.end());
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
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  #1 \"aaa\"  mine.cpp:5"),
            lines.end());
}

TEST(ViewerChart, KeepsSubscriptCountsOnTheRowUpTo80Columns) {
  // Rows of every width around 80 columns: the more Strings alive and the
  // longer the characters, the wider. The counts stay on a row that is at
  // most 80 columns with them, and go below one that would be wider.
  const std::string counts = " (1× operator[])";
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
      const std::string built = "#" + std::to_string(alive) + " \"";
      const auto row = *std::find_if(
          lines.rbegin(), lines.rend(), [&](const std::string &line) {
            return line.find(built) != std::string::npos;
          });
      const bool below = row.find(counts) == std::string::npos;
      const std::size_t width =
          displayWidth(row) + (below ? displayWidth(counts) : 0);
      EXPECT_EQ(below, width > 80) << row;
      exactly80 = exactly80 || (!below && width == 80);
      exactly81 = exactly81 || (below && width == 81);
    }
  }
  EXPECT_TRUE(exactly80 && exactly81);
}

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
  EXPECT_EQ(countsText(model),
            "2 Strings, 6 trace lines (1 not printed) (2 of unknown process)");
}

} // namespace
