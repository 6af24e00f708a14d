#include "views/CompareView.h"

#include "narration/Narration.h"
#include "text/Text.h"
#include "views/AnnotatedView.h"
#include "views/Wording.h"

#include <algorithm>

namespace viewer {

namespace {

std::string markOf(Side side) {
  switch (side) {
  case Side::both:
    return "  ";
  case Side::first:
    return "- ";
  case Side::second:
    return "+ ";
  }
  return {};
}

/// A row: its mark, and what its event does as the chart says it. A row
/// of both runs names each String by its number in each where the two
/// differ: "#5/#3". (\p other and \p otherEvent: the second run's.)
std::string rowLine(const Model &model, const Event &event,
                    const CompareRow &row, const Model &other,
                    const Event *otherEvent) {
  const std::string start = markOf(row.side) + "    ";
  const std::string pattern =
      rowPattern(model, event) +
      (row.elsewhere ? std::string(elsewhereText()) : "");
  const auto value = [&](std::string_view name, std::size_t shown) {
    std::string text = slotValue(model, event, name, shown);
    if (otherEvent != nullptr && (name == "self" || name == "other")) {
      const std::string second = slotValue(other, *otherEvent, name, shown);
      if (second != text) {
        text += "/#" + second;
      }
    }
    return text;
  };
  std::string line;
  for (const std::size_t shown : kShownSteps) {
    line = start + fill(pattern, [&](std::string_view name) {
             return value(name, shown);
           });
    if (displayWidth(line) <= kViewWidth) {
      return line;
    }
  }
  return cutToWidth(line, kViewWidth);
}

/// Where \p second is, said as briefly as beside \p first: its line
/// alone, ":21", the file being the second run's version of the first's
/// (the statements of two files are matched by their diff); the class
/// whose member made the call only where it differs.
std::string secondPlace(const Statement &first, const Statement &second) {
  if (second.afterMain || first.afterMain) {
    return placeText(second);
  }
  Statement shown = second;
  shown.file.clear();
  if (shown.memberOf == first.memberOf) {
    shown.memberOf.clear();
  }
  return placeText(shown);
}

/// A run's heading, its title cut at the start to keep it, with its
/// ending, within kViewWidth columns.
std::string headingOf(Side side, const RunTitle &title) {
  std::string_view name = title.name;
  std::string heading = runHeading(side, std::string(name), title.ending);
  while (displayWidth(heading) > kViewWidth && !name.empty()) {
    name.remove_prefix(std::max<std::size_t>(1, utf8SequenceAt(name, 0)));
    heading = runHeading(side, "…" + std::string(name), title.ending);
  }
  return cutToWidth(heading, kViewWidth);
}

/// A block's heading: its statement, in both runs where their places
/// differ, or that it has none.
std::string headingOf(const Model &first, const Model &second,
                      const CompareBlock &block) {
  const Statement *a = block.firstStatement == kNone
                           ? nullptr
                           : &first.statements[block.firstStatement];
  const Statement *b = block.secondStatement == kNone
                           ? nullptr
                           : &second.statements[block.secondStatement];
  const Statement *shown = a != nullptr ? a : b;
  if (shown == nullptr) {
    return markOf(block.side) + "  " + std::string(noStatementText());
  }
  const StatementNarration said = narrateStatement(*shown);
  std::string place = said.where;
  if (a != nullptr && b != nullptr && !(*a == *b)) {
    place += " → " + secondPlace(*a, *b);
  }
  std::string line = markOf(block.side) + "  " + place;
  if (!said.source.empty()) {
    line += "  " + said.source;
  }
  return cutToWidth(line, kViewWidth);
}

} // namespace

void printComparison(std::ostream &out, const Model &first, const Model &second,
                     const Comparison &comparison, const RunTitle (&titles)[2],
                     bool subscripts) {
  out << headingOf(Side::first, titles[0]) << '\n'
      << headingOf(Side::second, titles[1]) << '\n';
  if (comparison.shareNoStatement) {
    out << "-- " << noCommonStatementText() << '\n';
  }
  for (const CompareBlock &block : comparison.blocks) {
    if (!block.output && comparison.statements) {
      out << headingOf(first, second, block) << '\n';
    }
    for (const CompareRow &row : block.rows) {
      const Event &event = row.side == Side::second ? second.events[row.second]
                                                    : first.events[row.first];
      if (!subscripts && event.isTrace() && isSubscript(event.member)) {
        continue;
      }
      const Event *secondEvent =
          row.side == Side::both ? &second.events[row.second] : nullptr;
      out << rowLine(row.side == Side::second ? second : first, event, row,
                     second, secondEvent)
          << '\n';
    }
  }
  out << brokenLines("--", differencesText(comparison), ",", "", kViewWidth);
}

} // namespace viewer
