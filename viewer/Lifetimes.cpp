/*
 * Turns the rows of a run into numbered events, then walks those events twice. The first walk
 * opens, updates and closes a lifetime for each String and assigns its column; the second looks
 * ahead from each copy or assignment to judge whether it was avoidable. Lifetimes refer to events
 * by index, so the event list must be complete before either walk starts. The text functions then
 * word single events, looking their records up again in the same run.
 */
#include "Lifetimes.h"

#include "AnnotatedView.h"
#include "Text.h"

#include <set>

namespace viewer {

namespace {

/// The Strings a record involves other than its own.
unsigned long long otherOf(const Record &record) {
  // 0 stands for no other String, and the search for avoidable copies skips it.
  return record.other.value_or(0);
}

} // namespace

Lifetimes lifetimesOf(const Run &run) {
  Lifetimes result;
  for (const Row &row : run.rows) {
    const bool subscript =
        row.kind == Row::Kind::trace && isSubscript(row.member);
    // A subscript with no event before it has nothing to fold into, so it becomes an event itself
    // and later ones are counted on it.
    if (subscript && !result.events.empty()) {
      Event &last = result.events.back();
      (row.member == Member::subscript ? last.subscripts
                                       : last.constSubscripts)++;
      continue;
    }
    // The event points into run.rows, so the run must outlive the result and its rows must stay
    // where they are.
    result.events.push_back(Event{&row});
  }

  // Columns: each String takes the lowest column free when it is built.
  std::set<std::size_t> freeColumns;
  std::size_t nextColumn = 0;
  for (std::size_t i = 0; i < result.events.size(); ++i) {
    const Record *record = run.recordOf(*result.events[i].row);
    if (record == nullptr || record->object == 0) {
      continue;
    }
    if (isConstructor(record->member)) {
      Lifetime life;
      life.number = record->object;
      life.built = i;
      // Provisional: a String with no recorded destructor keeps the last event as its end.
      life.ended = result.events.size() - 1;
      life.firstChars = life.lastChars = record->chars;
      life.firstCount = life.lastCount = record->count;
      const auto found = run.strings.find(record->object);
      if (found != run.strings.end()) {
        life.location = found->second.location;
      }
      // Reuse keeps the chart narrow: with #1 in column 0 and #2 in column 1, destroying #1 lets
      // #3 take column 0, and the width stays 2.
      if (freeColumns.empty()) {
        life.column = nextColumn++;
      } else {
        life.column = *freeColumns.begin();
        freeColumns.erase(freeColumns.begin());
      }
      result.strings[life.number] = life;
      continue;
    }
    const auto found = result.strings.find(record->object);
    // Without a recorded construction there is no lifetime to update.
    if (found == result.strings.end()) {
      continue;
    }
    Lifetime &life = found->second;
    life.lastChars = record->chars;
    life.lastCount = record->count;
    // A repeated destructor record must not move the end or free a column that another String may
    // have taken since.
    if (record->member == Member::destructor && !life.destroyed) {
      life.destroyed = true;
      life.ended = i;
      freeColumns.insert(life.column);
    }
  }
  result.columns = nextColumn;

  // A copy that a move could have made: the source's next event after the
  // copy (or assignment) is its own destruction.
  for (std::size_t i = 0; i < result.events.size(); ++i) {
    const Record *record = run.recordOf(*result.events[i].row);
    if (record == nullptr || (record->member != Member::copy_constructor &&
                              record->member != Member::assignment)) {
      continue;
    }
    const unsigned long long source = otherOf(*record);
    if (source == record->object || source == 0) {
      continue;
    }
    for (std::size_t k = i + 1; k < result.events.size(); ++k) {
      const Record *later = run.recordOf(*result.events[k].row);
      if (later == nullptr) {
        continue;
      }
      // The first later event that involves the source decides. After "#5 copied from #4", "#4
      // destroyed" makes the copy avoidable, but "#6 copied from #4" coming first does not. If
      // none follows, the flag stays false.
      if (later->object == source || otherOf(*later) == source) {
        result.events[i].avoidable =
            later->member == Member::destructor && later->object == source;
        break;
      }
    }
  }
  return result;
}

std::string describeEvent(const Run &run, const Event &event) {
  const Row &row = *event.row;
  if (row.kind == Row::Kind::output) {
    return std::string("| ") + (row.cutBefore ? "…" : "") +
           showOutput(row.text) + (row.cutAfter ? "…" : "");
  }
  const Record *record = run.recordOf(row);
  if (record == nullptr) {
    return infoOf(row.member).gloss.data();
  }
  const std::string self = numberName(record->object);
  const std::string other = numberName(otherOf(*record));
  const std::string chars = quoted(record->chars, record->count);
  std::string text;
  switch (record->member) {
  case Member::constructor:
    text = self + " " + chars + " built";
    break;
  case Member::default_constructor:
    text = self + " " + chars + " built by the default constructor";
    break;
  case Member::length_constructor:
    text = self + " built for operator+";
    break;
  case Member::copy_constructor:
    text = self + " " + chars + " copied from " + other;
    break;
  case Member::destructor:
    text = self + " " + chars + " destroyed";
    break;
  case Member::assignment:
    text = self + " assigned from " +
           (record->other == record->object ? "itself" : other) + ": " + chars;
    break;
  case Member::concatenation:
    text = self + " + " + other + " (" + chars + " + " +
           quoted(record->otherChars, record->otherCount) + ")";
    break;
  // Events from lifetimesOf get here only when a subscript opened the run.
  case Member::subscript:
  case Member::const_subscript:
    text = self + " " + std::string(infoOf(record->member).gloss);
    break;
  }
  if (!row.printed) {
    text += " [not printed]";
  }
  return text;
}

std::string foldedSubscripts(const Event &event) {
  std::string text;
  if (event.subscripts > 0) {
    text = std::to_string(event.subscripts) + "× operator[]";
  }
  if (event.constSubscripts > 0) {
    text += (text.empty() ? "" : ", ") + std::to_string(event.constSubscripts) +
            "× operator[]const";
  }
  return text;
}

} // namespace viewer
