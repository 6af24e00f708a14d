// The viewer's parts, in-process, on hand-built records: reading records,
// the model of a run, the text helpers and the page's data. No program
// runs here.
#include "HandBuiltRuns.h"
#include "PageData.h"
#include "model/RunBuilder.h"
#include "model/StatementSteps.h"
#include "records/Records.h"
#include "text/Html.h"
#include "text/Text.h"
#include "views/AnnotatedView.h"
#include "views/Page.h"
#include "views/TextChart.h"
#include "views/Wording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace viewer;
using namespace viewer::handbuilt;
namespace trace = traced_string::trace;

const std::vector<Record> kConcatenation = concatenationRecords();

TEST(ViewerModel, GivesEachStringItsRolesAndCharacters) {
  const Model model = modelOf(kConcatenation, printed(kConcatenation));
  ASSERT_EQ(model.events.size(), kConcatenation.size() - 2); // two folded
  const Event &concatenation = model.events[3];
  EXPECT_EQ(concatenation.self, 1U);
  EXPECT_EQ(concatenation.other, 2U);
  EXPECT_EQ(concatenation.selfRole(), Role::operand);
  EXPECT_EQ(concatenation.otherChars.bytes, "bbb");
  const Event &assignment = model.events[7];
  EXPECT_EQ(assignment.selfRole(), Role::assignedTo);
  EXPECT_EQ(assignment.otherRole(), Role::copiedFrom);
  EXPECT_EQ(assignment.before.bytes, "");
  EXPECT_EQ(assignment.after.bytes, "aaabbb");
  EXPECT_EQ(assignment.other, 5U);
  EXPECT_EQ(model.events[5].member, Member::copy_constructor);
  EXPECT_EQ(model.events[5].other, 4U);
}

TEST(ViewerModel, FoldsSubscriptsIntoTheEventBefore) {
  const Model model = modelOf(kConcatenation, printed(kConcatenation));
  const Event &length = model.events[4];
  EXPECT_EQ(length.subscripts, 1U);
  EXPECT_EQ(length.constSubscripts, 1U);
  EXPECT_EQ(model.events.size(), kConcatenation.size() - 2)
      << "the folded subscripts are not kept";
  EXPECT_EQ(model.chartEvents.size(), kConcatenation.size() - 2);
}

// A subscript's count goes only into a trace line of its own process: never
// into a line of the program's own output.
TEST(ViewerModel, NeverFoldsASubscriptIntoTheProgramsOutput) {
  const std::string output =
      "hello\n" + std::string(formatOf(Member::subscript).traceLine);
  Model model;
  RunBuilder builder(model);
  builder.addOutput(output);
  builder.finish();
  ASSERT_EQ(model.chartEvents.size(), 2U);
  const Event &hello = model.events[model.chartEvents[0]];
  EXPECT_EQ(hello.subscripts, 0U);
  EXPECT_FALSE(hello.isTrace());
  EXPECT_EQ(hello.text, "hello");
  const Event &subscript = model.events[model.chartEvents[1]];
  EXPECT_EQ(subscript.member, Member::subscript);
  EXPECT_FALSE(subscript.hasRecord());
}

// Records wait in their file until a trace line or the run's end needs
// them: a run that prints nothing is shown holding a piece of its records
// at a time, however many it has.
TEST(ViewerModel, HoldsOnlyThePieceOfRecordsItNeeds) {
  constexpr unsigned long long kRecords = 20000;
  constexpr unsigned long long kPerPiece = 64;
  Model model;
  std::size_t mostHeld = 0;
  std::size_t shown = 0;
  RunBuilder *building = nullptr;
  RunBuilder builder(
      model,
      [&](const Model &, const Event &event) {
        mostHeld = std::max(mostHeld, building->recordsHeld());
        shown += event.printed ? 0U : 1U;
      },
      nullptr, Keep::counts);
  building = &builder;
  unsigned long long next = 1;
  builder.setRecordSource([&] {
    std::string piece;
    for (unsigned long long k = 0; k < kPerPiece && next <= kRecords;
         ++k, ++next) {
      piece += R"({"seq":)" + std::to_string(next) +
               R"(,"pid":7,"member":"constructor","object":)" +
               std::to_string(next) + R"(,"count":1,"chars":"x"})" + "\n";
    }
    builder.addRecords(piece);
    return !piece.empty();
  });
  builder.addOutput(std::string(formatOf(Member::constructor).traceLine));
  builder.finish();
  EXPECT_EQ(model.counts.traceLines, kRecords);
  EXPECT_EQ(shown, kRecords - 1);
  EXPECT_LE(mostHeld, 2 * kPerPiece);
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
  EXPECT_EQ(model.counts.built, 2U);
  EXPECT_EQ(model.counts.traceLines, 2U);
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
  EXPECT_EQ(avoidableLines(model), std::vector<std::size_t>{3});

  Model unplaced = modelOf(records, printed(records));
  EXPECT_TRUE(avoidableLines(unplaced).empty()) << "no statements, no claim";

  // A temporary of the statement copied there, but destroyed at the next.
  const std::vector<Record> later = {
      call(Member::constructor, 1, "temp"),
      call(Member::copy_constructor, 2, "temp", 1),
      call(Member::destructor, 1, "temp"),
  };
  EXPECT_TRUE(
      avoidableLines(modelOf(later, printed(later), {at(6), at(6), at(7)}))
          .empty());
}

TEST(ViewerModel, CallsNoCopyOfAMovableStringsOwnOperatorPlusAvoidable) {
  // operator+ copies its working String into its result, which a String
  // could have moved; a MovableString copies it on purpose, a temporary
  // it copies elsewhere still counts.
  const auto records = [](bool movableStrings, Member working) {
    std::vector<Record> run = {
        call(working, 1, "ab"),
        call(Member::copy_constructor, 2, "ab", 1),
        call(Member::destructor, 1, "ab"),
    };
    for (Record &record : run) {
      record = movableStrings ? movable(record) : record;
    }
    return run;
  };
  const struct {
    bool movableStrings;
    Member working;
    std::vector<std::size_t> avoidable;
  } cases[] = {
      {false, Member::length_constructor, {2}},
      {true, Member::length_constructor, {}},
      {true, Member::constructor, {2}},
  };
  for (const auto &c : cases) {
    const std::vector<Record> run = records(c.movableStrings, c.working);
    EXPECT_EQ(avoidableLines(modelOf(run, printed(run), {at(4), at(4), at(4)})),
              c.avoidable);
  }
}

TEST(ViewerModel, ReadsARecordWithoutATypeAsAStrings) {
  const struct {
    const char *type; ///< the field, or empty
    Type read;
  } cases[] = {
      {"", Type::string},
      {R"("type":"String",)", Type::string},
      {R"("type":"MovableString",)", Type::movableString},
  };
  for (const auto &c : cases) {
    const std::string line =
        std::string(R"({"seq":1,"member":"move_constructor",)") + c.type +
        R"("object":2,"other":1,"count":0,"chars":""})";
    SCOPED_TRACE(line);
    const auto parsed = parseRecordLine(line);
    ASSERT_NE(std::get_if<Record>(&parsed), nullptr);
    EXPECT_EQ(std::get<Record>(parsed).type, c.read);
    EXPECT_EQ(std::get<Record>(parsed).member, Member::move_constructor);
  }
}

TEST(ViewerModel, AMoveLeavesItsSourceEmptyAndMarksItsOwnWay) {
  // #1 "abc" moved into #2, which is then moved into #3 by an assignment.
  const std::vector<Record> records = {
      movable(call(Member::constructor, 1, "abc")),
      movable(call(Member::move_constructor, 2, "abc", 1)),
      movable(call(Member::default_constructor, 3, "")),
      movable(call(Member::move_assignment, 3, "abc", 2)),
      movable(call(Member::destructor, 1, "")),
  };
  const Model model = modelOf(records, printed(records));
  EXPECT_EQ(model.counts.moves, 2U);
  EXPECT_EQ(model.life(1)->last, (Chars{"", 0}));
  EXPECT_EQ(model.life(2)->first, (Chars{"abc", 3}));
  EXPECT_EQ(model.life(2)->last, (Chars{"", 0}));
  EXPECT_EQ(model.life(3)->last, (Chars{"abc", 3}));
  const Event &moved = model.events[1];
  EXPECT_EQ(moved.type, Type::movableString);
  const std::vector<MarkOn> marks = marksOf(model, moved);
  ASSERT_EQ(marks.size(), 2U);
  EXPECT_EQ(marks[0].who, Who::other);
  EXPECT_EQ(marks[0].mark, Mark::movedFrom);
  EXPECT_EQ(marks[1].mark, Mark::moved);
  for (const std::size_t row : {std::size_t{1}, std::size_t{3}}) {
    const std::vector<Arrow> arrows = arrowsOf(model, row);
    ASSERT_EQ(arrows.size(), 1U);
    EXPECT_EQ(arrows[0].kind, ArrowKind::move);
    EXPECT_EQ(arrows[0].from, Who::other);
  }
  // The assignment's #3 held "" before; #2, moved from, is empty after.
  EXPECT_EQ(model.events[3].before, (Chars{"", 0}));
  EXPECT_EQ(marksOf(model, model.events[3])[1].mark, Mark::assigned);
}

TEST(ViewerModel, ReadsRecordsAndRefusesBadOnes) {
  const struct {
    const char *line = "";
    std::optional<RecordProblem> problem; ///< none: a good line
    const char *field = "";               ///< the field it is about, if any
  } cases[] = {
      {R"({"seq":1,"pid":2,"member":"constructor","object":1,"count":1,"chars":"\u00b9","stack":[[1,"0x10"]]})",
       {}},
      {R"({"kind":"module","pid":2,"id":1,"path":"/bin/prog"})", {}},
      {R"({"seq":1,"member":"constructor","object":1,"count":0,"chars":"","stack":[[1,"0xFFFFFFFFFFFFFFFF"],[1,"0xffffffffffffffff"]]})",
       {}},
      {R"({"seq":1,"member":"constructor","object":1,"count":0,"chars":"","stack":[[1,"0x1ffffffffffffffff"]]})",
       RecordProblem::notAnAddress, "stack"},
      {R"({"seq":1,"member":"constructor","object":1.7})",
       RecordProblem::notAWholeNumber, "object"},
      {R"({"seq":1,"member":"constructor","object":-1})",
       RecordProblem::notAWholeNumber, "object"},
      {R"({"seq":1,"member":"constructor","object":1e300})",
       RecordProblem::notAWholeNumber, "object"},
      {R"({"seq":1,"member":"constructor","object":1,"count":70000})",
       RecordProblem::outOfRange, "count"},
      {R"({"seq":1,"member":"grow","object":1})", RecordProblem::noSuchMember,
       "member"},
      {R"({"seq":1,"member":"constructor","type":"Strin","object":1})",
       RecordProblem::noSuchType, "type"},
      {R"({"seq":1,"member":"constructor\u00e9","object":1})",
       RecordProblem::noSuchMember, "member"},
      {R"({"seq":1,"member":"\u0100","object":1})", RecordProblem::beyondLatin1,
       "member"},
      {R"({"member":"constructor","object":1})", RecordProblem::missing, "seq"},
      {R"({"seq":1,"member":"constructor","object":1,"chars":"\u0100"})",
       RecordProblem::beyondLatin1, "chars"},
      {R"({"seq":1,"member":"constructor","object":1,"stack":[[1,"16"]]})",
       RecordProblem::notAnAddress, "stack"},
      {"{\"seq\":1", RecordProblem::notAnObject},
      {"{\"seq\":1,\"member\":\"constr", RecordProblem::notAnObject},
      {R"({"seq":1,"member":"constructor","object":1,"chars":""})",
       RecordProblem::missing, "count"},
      {R"({"seq":1,"member":"constructor","object":1,"count":0})",
       RecordProblem::missing, "chars"},
      {R"({"seq":1,"member":"subscript","object":1,"count":0,"chars":"","offset":65536})",
       RecordProblem::outOfRange, "offset"},
      {R"({"seq":1,"member":"constructor","object":1,"address":"0x"})",
       RecordProblem::notAnAddress, "address"},
      {R"({"seq":1,"member":"constructor","object":1,"stack":[[1,"0x1",2]]})",
       RecordProblem::notAFrame, "stack"},
      {R"({"kind":"module","pid":2,"id":1,"path":""})", RecordProblem::empty,
       "path"},
      {R"({"seq":1,"pid":2,"thread":-3,"member":"constructor","object":1})",
       RecordProblem::notAWholeNumber, "thread"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = parseRecordLine(c.line);
    if (!c.problem) {
      EXPECT_EQ(std::get_if<std::string>(&parsed), nullptr);
    } else {
      ASSERT_NE(std::get_if<std::string>(&parsed), nullptr);
      EXPECT_EQ(std::get<std::string>(parsed),
                recordProblemText(*c.problem, c.field));
    }
  }
  // Read from a file, each line is parsed where it lies, the lines after
  // it there too: the same lines give the same problems.
  std::string file;
  std::vector<std::string> problems;
  for (const auto &c : cases) {
    file += std::string(c.line) + "\n";
    if (c.problem) {
      problems.push_back(leftOutText(static_cast<std::size_t>(&c - cases + 1),
                                     recordProblemText(*c.problem, c.field)));
    }
  }
  file += std::string(64, '\n'); // as much room after the last line
  EXPECT_EQ(buildModel("", file).problems, problems);
  const auto good = std::get<Record>(parseRecordLine(cases[0].line));
  EXPECT_EQ(good.chars, "\xB9");
  ASSERT_EQ(good.stack.size(), 1U);
  EXPECT_EQ(good.stack[0].address, 0x10U);
  const auto widest = std::get<Record>(parseRecordLine(cases[2].line));
  ASSERT_EQ(widest.stack.size(), 2U);
  EXPECT_EQ(widest.stack[0].address, ~std::uint64_t{0});
  EXPECT_EQ(widest.stack[1].address, ~std::uint64_t{0});
}

TEST(ViewerModel, SkipsARecordLineOverTheLimitWithoutHoldingIt) {
  const std::string records =
      std::string(kMaxRecordLine + 10, 'x') + "\n" +
      R"({"seq":1,"pid":3,"member":"constructor","object":1,"count":0,"chars":""})" +
      "\n";
  const Model model = buildModel("", records);
  ASSERT_EQ(model.problems.size(), 1U);
  EXPECT_EQ(model.problems[0],
            leftOutText(1, recordProblemText(RecordProblem::tooLong)));
  EXPECT_EQ(model.records.size(), 1U);
}

TEST(ViewerModel, ShowsEachLineAsSoonAsItIsComplete) {
  Model model;
  std::vector<std::string> shown;
  RunBuilder builder(model, [&shown](const Model &, const Event &event) {
    shown.push_back(event.isTrace() ? "trace" : event.text);
  });
  builder.addRecords(
      R"({"seq":1,"pid":3,"member":"constructor","object":1,"count":0,"chars":""})"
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

// The steps a learner predicts: one per statement, the program's own output
// inside it, a copy counted as copied, not built; a line of no statement
// ends a step, and the same statement after it starts another.
TEST(ViewerModel, CountsWhatEachStatementDoesToStrings) {
  const std::vector<Record> records = {
      call(Member::constructor, 1, "a"),
      call(Member::default_constructor, 2, ""),
      plus(1, "a", 1, "a"),
      call(Member::length_constructor, 3, "aa"),
      call(Member::copy_constructor, 4, "aa", 3),
      call(Member::destructor, 3, "aa"),
      call(Member::assignment, 2, "aa", 4),
      call(Member::destructor, 4, "aa"),
      call(Member::destructor, 2, "aa"),
      call(Member::destructor, 1, "a")};
  Statement sum = at(4);
  Statement sameLineOtherWork = at(4);
  sameLineOtherWork.function = "operator+ helper";
  const std::vector<std::optional<Statement>> statements = {
      at(2), at(3), sum, sum,          sameLineOtherWork,
      sum,   sum,   sum, std::nullopt, at(2)};
  std::string output = printed(records);
  output.insert(
      output.find(std::string(formatOf(Member::destructor).traceLine)), "hi\n");
  const Model model = modelOf(records, output, statements);
  StatementSteps steps;
  for (const Event &event : model.events) {
    steps.add(model, event);
  }
  const struct {
    unsigned line;
    std::size_t first, last;
    std::array<std::size_t, kStepCounts> counts;
  } expected[] = {
      {2, 0, 0, {1, 0, 0, 0}},
      {3, 1, 1, {1, 0, 0, 0}},
      {4, 2, 8, {1, 1, 1, 2}},
      {2, 10, 10, {0, 0, 0, 1}},
  };
  ASSERT_EQ(steps.steps().size(), std::size(expected));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    const StatementStep &step = steps.steps()[k];
    EXPECT_EQ(model.statements[step.statement].line, expected[k].line);
    EXPECT_EQ(step.first, expected[k].first);
    EXPECT_EQ(step.last, expected[k].last);
    EXPECT_EQ(step.counts, expected[k].counts);
  }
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
      {"\xEF\xBF\xBF", 3},     // a noncharacter, still well formed
      {"\xC0\xAF", 0},         // overlong
      {"\xE0\x9F\xBF", 0},     // overlong, three bytes
      {"\xF0\x8F\xBF\xBF", 0}, // overlong, four bytes
      {"\x80", 0},             // a continuation alone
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

TEST(ViewerText, BreaksALastLineWhereItMay) {
  const struct {
    const char *text;
    const char *after;
    const char *before;
    std::size_t width;
    const char *lines;
    std::size_t hanging;
  } cases[] = {
      {"5 Strings, 34 trace lines; exit status 0", ";", "(", 80,
       "-- 5 Strings, 34 trace lines; exit status 0\n", 0},
      // A note's further lines hang two columns in.
      {"the vector grows: its elements are copied, not moved: Note's move "
       "constructor is not noexcept",
       ":,", "", 60,
       "-- the vector grows: its elements are copied, not moved:\n"
       "     Note's move constructor is not noexcept\n",
       2},
      {"12 Strings, 40 trace lines (3 not printed) (2 of unknown process); "
       "killed by signal 6 (Aborted)",
       ";", "(", 60,
       "-- 12 Strings, 40 trace lines (3 not printed)\n"
       "   (2 of unknown process); killed by signal 6 (Aborted)\n",
       0},
      {"copy constructor: 1 → 0, destructor: 2 → 1; output the same", ",", "",
       30,
       "-- copy constructor: 1 → 0,\n"
       "   destructor: 2 → 1; output the same\n",
       0},
      // A piece wider than the width alone is kept whole.
      {"a_very_long_piece_without_a_break, b", ",", "", 10,
       "-- a_very_long_piece_without_a_break,\n   b\n", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(brokenLines("--", c.text, c.after, c.before, c.width, c.hanging),
              c.lines);
  }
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
  const Model model =
      modelOf(records, printed(records), {statement, statement, statement});
  std::ostringstream out;
  printAnnotated(out, model, {});
  std::istringstream lines(out.str());
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(displayWidth(line), kViewWidth) << line;
  }
  // The statement, then three lines, the copy of a String built at the
  // statement with its note that it was not moved.
  EXPECT_EQ(count, 5U) << out.str();
  // The characters are shortened to make room, so that what the line says
  // of the copy is not cut.
  EXPECT_NE(out.str().find("#1234567 \"xxxxxx\"… ← copy of #1"),
            std::string::npos)
      << out.str();
}

// A statement in a far folder keeps its text: the folders give way first.
// A line too wide even with its characters shortened keeps its mark.
TEST(ViewerView, ShortensTheFolderBeforeTheStatementAndNeverCutsAMark) {
  const std::vector<Record> records = {
      call(Member::constructor, 7654321, "abc"),
      call(Member::copy_constructor, 1234567, "abc", 7654321)};
  Statement statement = at(5);
  statement.path = statement.file =
      "/home/learner/a/long/folder/of/the/learners/own/programs/far_away.cpp";
  statement.text = "String copy(original); // the copy";
  const Model model = modelOf(records, "", {statement, statement});
  std::ostringstream out;
  printAnnotated(out, model, {});
  std::istringstream lines(out.str());
  std::string heading;
  std::getline(lines, heading);
  EXPECT_EQ(heading, "    …/learners/own/programs/far_away.cpp:5  String "
                     "copy(original); // the copy")
      << out.str();
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(displayWidth(line), kViewWidth) << line;
    if (line.rfind("    (", 0) == 0) {
      continue; // the copy's note, of a String built at its statement
    }
    EXPECT_EQ(line.substr(line.size() - std::string("[not printed]").size()),
              "[not printed]")
        << line;
  }
}

TEST(ViewerView, SaysWhenALineHasNoStatementBelowOneThatHas) {
  const std::vector<Record> records = {call(Member::constructor, 1, "a"),
                                       call(Member::destructor, 1, "a")};
  Statement statement = at(3);
  statement.text = "String a(\"a\");";
  const Model model = modelOf(records, printed(records), {statement});
  std::ostringstream out;
  printAnnotated(out, model, {});
  EXPECT_EQ(out.str(),
            "    mine.cpp:3  String a(\"a\");\n"
            " 1  构造函数             constructor          #1 \"a\"\n"
            "    (no statement of the program's own code)\n"
            " 2  析构函数执行...      destructor           #1 \"a\"\n");
}

/// The chart of \p records, printed with \p output, as lines.
std::vector<std::string> chartLines(const std::vector<Record> &records,
                                    const std::string &output) {
  return chartOf(modelOf(records, output), "killed by signal 6 (Aborted)");
}

TEST(ViewerChart, MarksStringsNeverDestroyedAndLinesNeverPrinted) {
  const std::vector<Record> records = {call(Member::constructor, 1, "kept"),
                                       call(Member::constructor, 2, "lost")};
  // Only the first trace line was printed; the output has no last line
  // feed and a blank line.
  const auto lines =
      chartLines(records, std::string(trace::kFromCString) + "\nend of output");
  const std::vector<std::string> expected = {
      "   1  1     #1 \"kept\" built",
      "   2  |     |",
      "   3  |     | end of output",
      "   4  |  2  #2 \"lost\" built [not printed]",
      " end  ?  ?  #1, #2 never destroyed",
      "      the program ended: killed by signal 6 (Aborted)"};
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()), expected);
}

TEST(ViewerChart, KeepsTheRowOfStringsNeverDestroyedWithin80Columns) {
  // How the program ended goes below a row without room for it; Strings
  // too many to name on the row are counted.
  const struct {
    unsigned long long strings;
    const char *row;
  } cases[] = {
      {5, " end  ?  ?  ?  ?  ?  #1, #2, #3, #4, #5 never destroyed"},
      {14,
       " end  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  #1 and 13 more never "
       "destroyed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.strings);
    std::vector<Record> records;
    for (unsigned long long n = 1; n <= c.strings; ++n) {
      records.push_back(call(Member::constructor, n, "s"));
    }
    const auto lines = chartLines(records, printed(records));
    for (const std::string &line : lines) {
      EXPECT_LE(displayWidth(line), 80U) << line;
    }
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[lines.size() - 2], c.row);
    EXPECT_EQ(lines.back(),
              "      the program ended: killed by signal 6 (Aborted)");
  }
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
  // The last two lines are those of the Strings never destroyed.
  const auto lines = chartLines(records, printed(records));
  ASSERT_GE(lines.size(), 4U);
  const std::string &copy = lines[lines.size() - 4];
  EXPECT_NE(copy.find("#11 \"xxxx"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("30×"), std::string::npos) << copy;
  EXPECT_EQ(lines[lines.size() - 3],
            "      |  |  |  |  |  |  |  |  |  |  |    30× operator[]const");
}

TEST(ViewerChart, PutsNothingBelowAWideRowWithoutSubscripts) {
  // Fourteen Strings alive make rows wider than 80 columns; with no
  // subscripts folded into them, each row is one line.
  std::vector<Record> records;
  for (unsigned long long n = 1; n <= 14; ++n) {
    records.push_back(call(Member::constructor, n, std::string(24, 'w')));
  }
  const auto lines = chartLines(records, printed(records));
  const auto header = std::find(lines.begin(), lines.end(), "line");
  ASSERT_NE(header, lines.end());
  // After the header, a row for each String, and the last two lines, of
  // the Strings never destroyed and how the program ended.
  const auto first = static_cast<std::size_t>(header - lines.begin()) + 1;
  ASSERT_EQ(lines.size() - first, 16U);
  for (std::size_t row = first; row + 2 < lines.size(); ++row) {
    EXPECT_NE(lines[row].find(" built"), std::string::npos) << lines[row];
  }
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

/// The page's data, from the page \p html.
PageData pageData(const std::string &html) {
  const std::size_t data = html.find("<script type=\"application/json\"");
  const std::size_t start = html.find('>', data) + 1;
  const std::size_t end = html.find("</script>", data);
  const std::string json = html.substr(start, end - start);
  // The data never holds a closing tag that would end its element.
  EXPECT_EQ(json.find("</"), std::string::npos);
  return parsePageData(json);
}

/// Pattern \p name of line \p i's kind, filled from the page's data as the
/// page's script fills it; nothing where the pattern is null.
std::optional<std::string> filledFromData(const PageData &run, std::size_t i,
                                          const char *name) {
  const auto field = [&](const char *named) { return run.field(i, named); };
  const std::optional<std::string> &pattern =
      run.kinds.at(field("kind")).at(name);
  if (!pattern) {
    return std::nullopt;
  }
  return fill(*pattern, [&](std::string_view slot) {
    const std::map<std::string_view, std::string> values = {
        {"self", std::to_string(field("self"))},
        {"chars", run.texts.at(field("chars"))},
        {"other", std::to_string(field("other"))},
        {"otherChars", run.texts.at(field("otherChars"))},
        {"offset", std::to_string(field("offset"))},
        {"subscripts", std::to_string(field("subscripts"))},
        {"constSubscripts", std::to_string(field("constSubscripts"))},
        {"pid", std::to_string(field("pid"))},
        {"line", std::to_string(i + 1)},
        {"place", field("statement") == 0
                      ? ""
                      : run.statementPlaces.at(field("statement") - 1)}};
    return values.at(slot);
  });
}

/// The rows of the page's chart, filled from its data as the page's script
/// fills them.
std::vector<std::string> pageRows(const PageData &run) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < run.lines.size(); ++i) {
    if (const auto row = filledFromData(run, i, "row")) {
      rows.push_back(*row);
    }
  }
  return rows;
}

/// The rows of the text chart of \p model, as the text chart says them
/// with their folded subscripts in line.
std::vector<std::string> chartRowTexts(const Model &model) {
  std::vector<std::string> rows(model.events.size());
  std::transform(model.events.begin(), model.events.end(), rows.begin(),
                 [&](const Event &event) {
                   return chartText(model, event) +
                          (event.subscripts + event.constSubscripts == 0
                               ? ""
                               : " (" + foldedSubscripts(event) + ")");
                 });
  return rows;
}

// The viewer fills a sentence's slots as the page's script does: both are
// tested on this one table (the script in tests/page/).
TEST(ViewerWording, FillsSlotsByTheRuleThePageFollows) {
  const std::vector<FillCase> cases = readFillCases(FILL_CASES);
  ASSERT_FALSE(cases.empty());
  for (const FillCase &c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(fill(c.pattern,
                   [&](std::string_view name) {
                     const auto found = c.values.find(std::string(name));
                     return found == c.values.end() ? std::string()
                                                    : found->second;
                   }),
              c.filled);
  }
}

TEST(ViewerPage, EscapesTextAndData) {
  EXPECT_EQ(escaped("a<b & \"c\"\t\x01"), "a&lt;b &amp; &quot;c&quot;\t\\x01");
  const std::vector<Record> records = {
      call(Member::constructor, 1, "</script><b>&")};
  const std::string html =
      pageOfRun(records, printed(records) + "<i>\t&</i>\n");
  EXPECT_NE(html.find(fill(pageSentences().heading,
                           [](std::string_view) {
                             return "<code>prog &lt;x&gt;</code>";
                           })),
            std::string::npos);
  // The run's data holds the characters, and its table of texts gives them
  // back unchanged.
  const PageData run = pageData(html);
  const std::vector<std::string> &texts = run.texts;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "\"</script><b>&\""),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "<i>\t&</i>"), texts.end());
  ASSERT_EQ(run.lines.size(), 2U);
  EXPECT_EQ(filledFromData(run, 0, "row"), "#1 \"</script><b>&\" built");
  EXPECT_EQ(filledFromData(run, 1, "row"), "| <i>\t&</i>");
  EXPECT_NE(html.find("id=\"now\""), std::string::npos);
}

// The page says what the terminal says: each line's row, step and title,
// filled from the page's data, are the viewer's own texts, for lines of
// every member, folded subscripts, unprinted lines and the program's output.
TEST(ViewerPage, DataGivesTheViewersOwnTexts) {
  std::vector<Record> records = kConcatenation;
  const std::string output = printed(records) + "s1+s2=aaabbb\n";
  records.push_back(call(Member::destructor, 9, "never printed"));
  const Model model = modelOf(records, output);
  const EventsAsTheyCome shown = eventsOf(records, output);
  const PageData run = pageData(pageOfRun(records, output));
  ASSERT_EQ(run.lines.size(), shown.events.size());
  for (std::size_t i = 0; i < shown.events.size(); ++i) {
    SCOPED_TRACE(i);
    const Event &event = shown.events[i];
    const auto value = [&](std::string_view slot) {
      return slotValue(shown.model, event, slot);
    };
    EXPECT_EQ(filledFromData(run, i, "step"),
              fill(stepPattern(shown.model, event), value));
    EXPECT_EQ(filledFromData(run, i, "title"),
              fill(titlePattern(shown.model, event), value));
  }
  EXPECT_EQ(pageRows(run), chartRowTexts(model));
}

// The page keeps its lines and Strings in a temporary file, a few
// thousand in memory at a time, and changes them there as later lines tell
// more: a row's folded subscripts, a String's end, a copy found avoidable.
// A run longer than that says the same as the model's analyses.
TEST(ViewerPage, ChangesWhatLaterLinesTellAcrossItsTemporaryFile) {
  constexpr std::size_t kReads = 9000; // more lines than are held at once
  std::vector<Record> records = {call(Member::constructor, 1, "long"),
                                 call(Member::constructor, 2, "tmp"),
                                 call(Member::copy_constructor, 3, "tmp", 2)};
  for (std::size_t k = 0; k < kReads; ++k) {
    records.push_back(call(Member::const_subscript, 2, "tmp"));
  }
  records.push_back(call(Member::destructor, 2, "tmp"));
  records.push_back(call(Member::destructor, 3, "tmp"));
  records.push_back(call(Member::destructor, 1, "long"));
  // The copy's source is built and destroyed in the copy's statement.
  std::vector<std::optional<Statement>> statements(records.size(), at(5));
  statements.front() = at(4);
  statements.back() = at(9);
  const Model model = modelOf(records, printed(records), statements);
  const std::string html = pageOfRun(records, printed(records), statements);
  const PageData run = pageData(html);
  ASSERT_EQ(run.lines.size(), records.size());
  EXPECT_EQ(pageRows(run), chartRowTexts(model));
  // The summary names #1 the longest-lived, and the copy at line 3 is the
  // one a move could have avoided, as the model's analyses find.
  EXPECT_NE(html.find(fill(pageSentences().longestLived,
                           [](std::string_view) { return "<b>#1</b>"; })),
            std::string::npos);
  ASSERT_EQ(avoidableLines(model), std::vector<std::size_t>{3});
  EXPECT_EQ(run.avoidableLines(), std::vector<std::size_t>{2});
  // String #1: number, column, first row, and the rows it lived.
  EXPECT_NE(html.find("\"strings\":[[1,0,0," +
                      std::to_string(model.life(1)->span()) + "]"),
            std::string::npos);
}

TEST(ViewerPage, ListsStringsInTheOrderOfTheirNumbers) {
  const std::vector<Record> records = {call(Member::constructor, 5, "e"),
                                       call(Member::constructor, 4, "d"),
                                       call(Member::destructor, 4, "d")};
  const std::string html = pageOfRun(records, printed(records));
  // #4: column 1, built at row 1, lived one row; then #5, one more: column
  // 0, built a row before, never destroyed, so alive to the last row.
  EXPECT_NE(html.find("\"strings\":[[4,1,1,1,"), std::string::npos);
  EXPECT_NE(html.find("],\n[1,0,-1,2,"), std::string::npos);
}

/// \p record, written by thread \p thread of process 7 (7 is its first).
Record onThread(unsigned long long thread, Record record) {
  record.thread = thread;
  return record;
}

/// What a test reads of each trace event: its String, its thread, whether
/// it was labelled, printed, or perhaps printed.
struct Seen {
  unsigned long long self;
  unsigned long long thread;
  bool unlabelled;
  bool printed;
  bool printedUnknown;
  bool operator==(const Seen &other) const {
    return self == other.self && thread == other.thread &&
           unlabelled == other.unlabelled && printed == other.printed &&
           printedUnknown == other.printedUnknown;
  }
};

std::ostream &operator<<(std::ostream &out, const Seen &seen) {
  return out << "{#" << seen.self << " thread " << seen.thread
             << (seen.unlabelled ? " unlabelled" : "")
             << (seen.printed ? "" : " not printed")
             << (seen.printedUnknown ? " printed?" : "") << "}";
}

std::vector<Seen> seenIn(const Model &model) {
  std::vector<Seen> seen;
  for (const Event &event : model.events) {
    if (event.isTrace()) {
      seen.push_back({event.self, event.thread, event.processUnknown,
                      event.printed, event.printedUnknown});
    }
  }
  return seen;
}

std::string linesOf(const std::vector<Member> &members) {
  std::string output;
  for (const Member member : members) {
    output += std::string(formatOf(member).traceLine);
  }
  return output;
}

TEST(ViewerThreads, GivesALineTheRecordOfTheOneThreadThatCouldPrintIt) {
  // Thread 9 printed first, though thread 7 wrote the first record; then
  // both threads' next records are destructors: those two lines could be
  // either's.
  const std::vector<Record> records = {
      onThread(7, call(Member::constructor, 1, "a")),
      onThread(9, call(Member::default_constructor, 2, "")),
      onThread(9, call(Member::destructor, 2, "")),
      onThread(7, call(Member::destructor, 1, "a")),
  };
  const Model model = modelOf(
      records, linesOf({Member::default_constructor, Member::constructor,
                        Member::destructor, Member::destructor}));
  EXPECT_EQ(seenIn(model), (std::vector<Seen>{{2, 2, false, true, false},
                                              {1, 1, false, true, false},
                                              {0, 0, true, true, false},
                                              {0, 0, true, true, false}}));
  EXPECT_EQ(model.counts.traceLines, 4U);
  EXPECT_EQ(model.counts.notPrinted, 0U);
  EXPECT_EQ(model.counts.unlabelled, 2U);
  EXPECT_TRUE(model.events[2].threadUnknown);
  EXPECT_EQ(traceText(model, model.events[0]), "#2 \"\" (thread 2)");
  EXPECT_EQ(traceText(model, model.events[1]), "#1 \"a\"");
}

TEST(ViewerThreads, EndsTheLivesOfStringsDestroyedAtLinesNotToldApart) {
  // Either thread's destructor may have printed either of the last two
  // lines: neither is labelled, but once both are printed, both Strings
  // are known destroyed, by the last row.
  const std::vector<Record> records = {
      onThread(7, call(Member::constructor, 1, "a")),
      onThread(9, call(Member::copy_constructor, 2, "a", 1)),
      onThread(9, call(Member::destructor, 2, "a")),
      onThread(7, call(Member::destructor, 1, "a")),
  };
  const std::string output =
      linesOf({Member::constructor, Member::copy_constructor,
               Member::destructor, Member::destructor});
  const Model model = modelOf(records, output);
  for (const unsigned long long number : {1ULL, 2ULL}) {
    SCOPED_TRACE(number);
    const StringLife *life = model.life(number);
    ASSERT_NE(life, nullptr);
    EXPECT_TRUE(life->destroyed);
    EXPECT_TRUE(life->untold);
    EXPECT_EQ(life->chartEnded, 3U);
    EXPECT_EQ(notesText(*life, false),
              "short-lived, destroyed at a line not told apart");
  }
  // The chart ends both columns with * on the last row, says what * is,
  // and has no row of Strings never destroyed.
  const auto lines = chartLines(records, output);
  EXPECT_EQ(lines.back(),
            "   4  *  *  destructor (thread unknown: not labelled)");
  const std::string key(chartUntoldKeyText());
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), key.substr(0, key.find('\n'))),
      lines.end());
  // The page's own analysis, of the events as they come, finds the same.
  const std::string html = pageOfRun(records, output);
  EXPECT_NE(html.find("\"openEnded\":false"), std::string::npos);
  EXPECT_NE(html.find("\"classes\":\"lifeline short untold"),
            std::string::npos);
  EXPECT_NE(html.find("\"untold\":\"#{n} was destroyed by line {to}"),
            std::string::npos);
}

TEST(ViewerThreads, BeginsTheLivesOfStringsBuiltAtLinesNotToldApart) {
  // Either thread's constructor may have printed either of the first two
  // lines: neither is labelled, but once both are printed, both Strings
  // are known built, by the second row; the first thread's later lines
  // are its own.
  const std::vector<Record> records = {
      onThread(7, call(Member::constructor, 1, "a")),
      onThread(9, call(Member::constructor, 2, "b")),
      onThread(7, call(Member::assignment, 1, "b", 2)),
      onThread(7, call(Member::destructor, 2, "b")),
      onThread(7, call(Member::destructor, 1, "b")),
  };
  const std::string output =
      linesOf({Member::constructor, Member::constructor, Member::assignment,
               Member::destructor, Member::destructor});
  const Model model = modelOf(records, output);
  EXPECT_EQ(model.counts.built, 2U);
  EXPECT_EQ(model.counts.traceLines, 5U);
  const struct {
    unsigned long long number;
    const char *first;
    const char *last;
    std::size_t chartEnded;
  } lives[] = {{1, "a", "b", 4}, {2, "b", "b", 3}};
  for (const auto &expected : lives) {
    SCOPED_TRACE(expected.number);
    const StringLife *life = model.life(expected.number);
    ASSERT_NE(life, nullptr);
    EXPECT_TRUE(life->builtUntold);
    EXPECT_EQ(life->chartBuilt, 1U);
    EXPECT_EQ(life->first.bytes, expected.first);
    EXPECT_EQ(life->last.bytes, expected.last);
    EXPECT_TRUE(life->destroyed);
    EXPECT_FALSE(life->untold);
    EXPECT_EQ(life->chartEnded, expected.chartEnded);
    EXPECT_EQ(notesText(*life, false),
              "short-lived, built at a line not told apart");
  }
  // What #1 held before it was assigned to is what its record says.
  EXPECT_EQ(model.events[2].before.bytes, "a");
  // The chart begins both columns on the second row, with *, says what
  // that is, and lists them as built at lines not told apart.
  const auto lines = chartLines(records, output);
  const auto has = [&lines](const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("   2  1* 2* constructor (thread unknown: not labelled)"));
  EXPECT_TRUE(has("  #1 \"a\" -> \"b\"  built at a line not told apart"));
  const std::string key(chartBuiltUntoldKeyText());
  EXPECT_TRUE(has(key.substr(0, key.find('\n'))));
  // The page's own analysis, of the events as they come, finds the same.
  const std::string html = pageOfRun(records, output);
  EXPECT_NE(html.find("\"classes\":\"lifeline short built-untold"),
            std::string::npos);
  EXPECT_NE(html.find("\"builtUntold\":\"#{n} was built by line {from}"),
            std::string::npos);
}

TEST(ViewerThreads, SaysNotPrintedOnlyWhereTheCountsShowALineMissing) {
  const struct {
    const char *what;
    std::vector<Record> records;
    std::vector<Member> printed;
    std::vector<Seen> seen;
  } cases[] = {
      {"two threads, one line of their member: either's may be lost",
       {onThread(7, call(Member::constructor, 1, "a")),
        onThread(9, call(Member::constructor, 2, "b"))},
       {Member::constructor},
       {{0, 0, true, true, false},
        {1, 1, false, false, true},
        {2, 2, false, false, true}}},
      {"a thread's line passed over by its next one was lost",
       {onThread(7, call(Member::constructor, 1, "a")),
        onThread(9, call(Member::default_constructor, 2, "")),
        onThread(7, call(Member::destructor, 1, "a"))},
       {Member::default_constructor, Member::destructor},
       {{2, 2, false, true, false},
        {1, 1, false, true, false},
        {1, 1, false, false, false}}},
      {"a signal handler's line before the one of the call it interrupted",
       {onThread(7, call(Member::constructor, 1, "a")),
        onThread(7, call(Member::destructor, 5, "h")),
        onThread(7, call(Member::destructor, 1, "a"))},
       {Member::destructor, Member::constructor, Member::destructor},
       {{5, 1, false, true, false},
        {1, 1, false, true, false},
        {1, 1, false, true, false}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Model model = modelOf(c.records, linesOf(c.printed));
    EXPECT_EQ(seenIn(model), c.seen);
  }
}

TEST(ViewerModel, ShowsALongLineInPiecesOfBoundedSize) {
  // A line without a line feed, longer than a piece held, with a
  // character of three bytes across the first piece's end; then its end.
  const std::size_t longest = RunBuilder::kLongestPiece;
  std::string line(longest - 1, 'x');
  line += "\xe4\xb8\xad"; // 中
  line += std::string(2 * longest, 'y');
  Model model;
  RunBuilder builder(model);
  for (std::size_t at = 0; at < line.size(); at += 4096) {
    builder.addOutput(std::string_view(line).substr(at, 4096));
  }
  builder.addOutput(std::string(trace::kFromCString) + "done\n");
  builder.finish();
  std::string shown;
  std::size_t pieces = 0;
  for (const Event &event : model.events) {
    if (event.isTrace() || event.text == "done") {
      continue;
    }
    EXPECT_LE(event.text.size(), longest);
    EXPECT_EQ(event.cutBefore, pieces > 0);
    EXPECT_TRUE(event.cutAfter);
    shown += event.text;
    ++pieces;
  }
  EXPECT_EQ(shown, line);
  EXPECT_GE(pieces, 3U);
  EXPECT_EQ(model.events[1].text.substr(0, 3), "\xe4\xb8\xad")
      << "the character is whole in the second piece";
}

} // namespace
