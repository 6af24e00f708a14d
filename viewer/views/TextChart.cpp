#include "views/TextChart.h"

#include "narration/Marks.h"
#include "text/Text.h"
#include "views/Wording.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace viewer {

namespace {

/// Rows longer than this put their subscript counts on a line of their own.
constexpr std::size_t kPageWidth = 80;

/// The glyph of \p life in its column at \p event, its row \p row, where
/// the event puts \p marks (marksOf()): its number where it is built, x
/// where it is destroyed, = assigned to, + an operand, o copied from.
std::string markOf(const StringLife &life, const Event &event,
                   const std::vector<MarkOn> &marks, std::size_t row) {
  if (row == life.chartBuilt) {
    return std::to_string(life.number);
  }
  if (row == life.chartEnded && life.destroyed) {
    return "x";
  }
  for (const MarkOn &mark : marks) {
    if ((mark.who == Who::self ? event.self : event.other) != life.number) {
      continue;
    }
    switch (mark.mark) {
    case Mark::assigned:
      return "=";
    case Mark::operand:
      return "+";
    case Mark::source:
      return "o";
    case Mark::built:
    case Mark::copied:
    case Mark::destroyed:
      break;
    }
  }
  return "|";
}

/// Draws the rows, keeping for each column the String that holds it: each
/// row costs the same, however long the run.
class Grid {
public:
  Grid(std::ostream &output, const Model &shown)
      : out(output), model(shown), holders(shown.columns, nullptr) {
    std::size_t widest = 1;
    byBuilt.reserve(model.strings.size());
    for (const auto &[number, life] : model.strings) {
      byBuilt.push_back(&life);
      widest = std::max(widest, std::to_string(number).size());
    }
    std::stable_sort(byBuilt.begin(), byBuilt.end(),
                     [](const StringLife *a, const StringLife *b) {
                       return a->chartBuilt < b->chartBuilt;
                     });
    cell = std::max<std::size_t>(3, widest + 1);
    const std::size_t lastLine =
        model.events.empty() ? 0 : model.events.back().line;
    lineWidth = std::max<std::size_t>(4, std::to_string(lastLine).size());
  }

  void draw(const std::string &ending) {
    out << '\n' << rightAligned(chartWords().line, lineWidth) << '\n';
    auto built = byBuilt.begin();
    for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
      for (; built != byBuilt.end() && (*built)->chartBuilt == row; ++built) {
        holders[(*built)->column] = *built;
      }
      drawRow(row);
      std::replace_if(
          holders.begin(), holders.end(),
          [row](const StringLife *life) {
            return life != nullptr && life->destroyed &&
                   life->chartEnded == row;
          },
          nullptr);
    }
    drawNeverDestroyed(ending);
  }

private:
  /// The columns at \p row: each String's mark, or with \p between, a line
  /// for each String that lives on after it.
  std::string marks(std::size_t row, bool between) const {
    const Event &event = model.events[model.chartEvents[row]];
    const std::vector<MarkOn> marked =
        between ? std::vector<MarkOn>() : marksOf(model, event);
    std::string text;
    for (const StringLife *life : holders) {
      std::string mark;
      if (life != nullptr && !between) {
        mark = markOf(*life, event, marked, row);
      } else if (life != nullptr &&
                 (row < life->chartEnded || !life->destroyed)) {
        mark = "|";
      }
      text += padded(mark, cell);
    }
    return text;
  }

  void drawRow(std::size_t row) {
    const Event &event = model.events[model.chartEvents[row]];
    std::string line = rightAligned(std::to_string(event.line), lineWidth) +
                       "  " + marks(row, false) + chartText(model, event);
    const std::string folded = foldedSubscripts(event);
    const std::string inLine = folded.empty() ? "" : " (" + folded + ")";
    // A row that is too wide alone has nothing to put below it.
    const bool foldedBelow =
        !folded.empty() && displayWidth(line + inLine) > kPageWidth;
    line += foldedBelow ? "" : inLine;
    out << trimmedRight(line) << '\n';
    if (foldedBelow) {
      out << std::string(lineWidth + 2, ' ') << marks(row, true) << "  "
          << folded << '\n';
    }
  }

  /// Strings whose destructor never ran: marked on a last line of their own.
  void drawNeverDestroyed(const std::string &ending) {
    std::string never;
    for (const auto &[number, life] : model.strings) {
      if (!life.destroyed) {
        never += (never.empty() ? "" : ", ") + numberName(number);
      }
    }
    if (never.empty()) {
      return;
    }
    std::string text;
    for (const StringLife *life : holders) {
      text += padded(life != nullptr && !life->destroyed ? "?" : "", cell);
    }
    out << trimmedRight(rightAligned(chartWords().end, lineWidth) + "  " +
                        text + neverDestroyedText(never, ending))
        << '\n';
  }

  std::ostream &out;
  const Model &model;
  std::vector<const StringLife *> holders;
  /// The Strings in the order of the rows that build them.
  std::vector<const StringLife *> byBuilt;
  std::size_t cell = 3;
  std::size_t lineWidth = 4;
};

} // namespace

void printTextChart(std::ostream &out, const Model &model,
                    const std::string &ending) {
  if (model.kept == Keep::counts) {
    throw std::logic_error("the text chart needs the chart's rows");
  }
  out << '\n' << chartKeyText() << '\n';
  for (const auto &[number, life] : model.strings) {
    std::string line = "  " + numberName(number) + " " + lifeText(life, "->");
    if (const Statement *built = model.statementOf(model.events[life.built])) {
      line += "  " + built->place();
    }
    out << line << '\n';
  }
  Grid(out, model).draw(ending);
}

} // namespace viewer
