/*
 * Prints the lifetimes of a run's Strings as a text chart: a key, a list of the Strings with their
 * first and last contents, then a row for each event with a cell for each column. Lifetimes
 * already holds the column and the first and last event of each String; they are regrouped here by
 * column, so that grid can find which String fills a cell and markOf can choose its mark. The Run
 * supplies the record behind an event. A closing row names the Strings never destroyed, if there
 * are some.
 */
#include "TextChart.h"

#include "AnnotatedView.h"
#include "Text.h"

#include <algorithm>
#include <vector>

namespace viewer {

namespace {

/// Rows longer than this put their subscript counts on a line of their own.
constexpr std::size_t kPageWidth = 80;

const char *const kKey =
    "Lifetimes: a column for each String, from its number, where it is built,\n"
    "down to x, where it is destroyed. = assigned to, + an operand of\n"
    "operator+, o copied from, ? never destroyed. A column is used again\n"
    "once its String is gone.\n";

std::string rightAligned(const std::string &text, std::size_t width) {
  // The test keeps the unsigned subtraction from wrapping; text longer than width comes back
  // whole.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

/// The mark of \p life in the column at event \p i.
std::string markOf(const Run &run, const Lifetimes &lifetimes,
                   const Lifetime &life, std::size_t i) {
  // Birth and destruction come before the other marks: when one String is built from another, the
  // new one shows its number and only the source gets an o.
  if (i == life.built) {
    return std::to_string(life.number);
  }
  if (i == life.ended && life.destroyed) {
    return "x";
  }
  const Record *record = run.recordOf(*lifetimes.events[i].row);
  if (record != nullptr) {
    // Each String is asked in turn, so one event can mark two columns. An assignment with object 3
    // and other 5 gives = in the column of 3 and o in that of 5; with 3 on both sides it gives =,
    // as that test comes first.
    const bool self = record->object == life.number;
    const bool other = record->other == life.number;
    if (record->member == Member::concatenation && (self || other)) {
      return "+";
    }
    if (record->member == Member::assignment && self) {
      return "=";
    }
    if (other) {
      return "o";
    }
  }
  // Alive, but with no mark of its own at this event, or the row has no record to tell.
  return "|";
}

void trimRight(std::string &line) {
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
}

} // namespace

void printTextChart(std::ostream &out, const Run &run,
                    const Lifetimes &lifetimes, const std::string &ending) {
  out << '\n' << kKey << '\n';
  for (const auto &[number, life] : lifetimes.strings) {
    std::string line = "  " + numberName(number) + " " +
                       quoted(life.firstChars, life.firstCount);
    if (life.lastChars != life.firstChars ||
        life.lastCount != life.firstCount) {
      line += " -> " + quoted(life.lastChars, life.lastCount);
    }
    if (!life.location.empty()) {
      line += "  " + life.location;
    }
    out << line << '\n';
  }

  // Who holds each column at each event.
  std::vector<std::vector<const Lifetime *>> columns(lifetimes.columns);
  std::size_t widest = 1;
  for (const auto &[number, life] : lifetimes.strings) {
    columns[life.column].push_back(&life);
    widest = std::max(widest, std::to_string(number).size());
  }
  // One more than the longest number keeps neighbours apart: numbers up to 99 fit cells of 3,
  // while 100 needs 4.
  const std::size_t cell = std::max<std::size_t>(3, widest + 1);
  // Rows are numbered upward, so the last one has the longest number; the minimum of 4 fits the
  // heading "line".
  const std::size_t lineWidth = std::max<std::size_t>(
      4, std::to_string(run.rows.empty() ? 0 : run.rows.back().line).size());

  const auto holderAt = [&](std::size_t column,
                            std::size_t i) -> const Lifetime * {
    const auto &holders = columns[column];
    const auto found =
        std::find_if(holders.begin(), holders.end(), [i](const Lifetime *life) {
          // Both ends count, since the events that build and end a String carry marks too. Spans
          // in one column must not overlap, or the first String found would hide the other.
          return life->built <= i && i <= life->ended;
        });
    return found == holders.end() ? nullptr : *found;
  };

  // The columns at event i: each String's mark, or with \p between, a line
  // for each String that lives on after it.
  const auto grid = [&](std::size_t i, bool between) {
    std::string marks;
    for (std::size_t column = 0; column < lifetimes.columns; ++column) {
      const Lifetime *life = holderAt(column, i);
      std::string mark;
      if (life != nullptr && !between) {
        // With between set, a String gets no line at its own last event, so the place below an x
        // stays blank.
        mark = markOf(run, lifetimes, *life, i);
      } else if (life != nullptr && i < life->ended) {
        mark = "|";
      }
      marks +=
          mark + std::string(cell > mark.size() ? cell - mark.size() : 1, ' ');
    }
    return marks;
  };

  out << '\n' << rightAligned("line", lineWidth) << '\n';
  for (std::size_t i = 0; i < lifetimes.events.size(); ++i) {
    const Event &event = lifetimes.events[i];
    std::string line =
        rightAligned(std::to_string(event.row->line), lineWidth) + "  " +
        grid(i, false) + describeEvent(run, event);
    const std::string folded = foldedSubscripts(event);
    const std::string inLine = folded.empty() ? "" : " (" + folded + ")";
    // Measured with the counts in place, and in columns rather than bytes: a row of 75 with 10
    // more for its counts makes 85, so they go below.
    const bool foldedBelow = displayWidth(line + inLine) > kPageWidth;
    line += foldedBelow ? "" : inLine;
    trimRight(line);
    out << line << '\n';
    if (foldedBelow) {
      // The lineWidth + 2 blanks stand for the line number and its gap, which puts this grid right
      // under the one above.
      out << std::string(lineWidth + 2, ' ') << grid(i, true) << "  " << folded
          << '\n';
    }
  }

  // Strings whose destructor never ran: marked on a last line of their own.
  std::string never;
  std::string marks;
  for (std::size_t column = 0; column < lifetimes.columns; ++column) {
    const Lifetime *life = holderAt(column, lifetimes.events.size() - 1);
    // A ? needs its String to hold the column at the last event. The cells are as wide as in grid,
    // so it falls under that String's line.
    const bool open = life != nullptr && !life->destroyed;
    marks += std::string(open ? "?" : " ") + std::string(cell - 1, ' ');
  }
  for (const auto &[number, life] : lifetimes.strings) {
    if (!life.destroyed) {
      never += (never.empty() ? "" : ", ") + numberName(number);
    }
  }
  if (!never.empty()) {
    std::string line = rightAligned("end", lineWidth) + "  " + marks + never +
                       " never destroyed" +
                       (ending.empty() ? "" : "; the program ended: " + ending);
    trimRight(line);
    out << line << '\n';
  }
}

} // namespace viewer
