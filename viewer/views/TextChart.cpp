#include "views/TextChart.h"

#include "narration/Marks.h"
#include "text/Text.h"
#include "views/Wording.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace viewer {

namespace {

/// The width every line keeps within where it can: a row shows its
/// Strings' characters shorter, then puts its subscript counts on a line of
/// their own.
constexpr std::size_t kPageWidth = 80;

/// The first of kShownSteps at which \p line, composed with that many of
/// each String's characters, fits kPageWidth, or the last.
template <typename Compose> std::string widthKept(const Compose &line) {
  std::string text;
  for (const std::size_t shown : kShownSteps) {
    text = line(shown);
    if (displayWidth(text) <= kPageWidth) {
      break;
    }
  }
  return text;
}

/// The glyph of \p life in its column at \p event, its row \p row, where
/// the event puts \p marks (marksOf()): its number where it is built
/// (with * by the row where one built at a line not told apart is known
/// built), x where it is destroyed, = assigned to, + an operand, o copied
/// from, m moved from.
std::string markOf(const StringLife &life, const Event &event,
                   const std::vector<MarkOn> &marks, std::size_t row) {
  if (row == life.chartBuilt) {
    return std::to_string(life.number) + (life.builtUntold ? "*" : "");
  }
  if (row == life.chartEnded && life.destroyed) {
    return life.untold ? "*" : "x";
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
    case Mark::movedFrom:
      return "m";
    case Mark::built:
    case Mark::moved:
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
      widest = std::max(widest, std::to_string(number).size() +
                                    (life.builtUntold ? 1 : 0));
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
    const std::string start =
        rightAligned(std::to_string(event.line), lineWidth) + "  " +
        marks(row, false);
    std::string line = widthKept([&](std::size_t shown) {
      return trimmedRight(start + chartText(model, event, shown));
    });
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

  /// Strings whose destructor never ran: marked on a last line of their
  /// own, within kPageWidth: how the program ended goes on a line below
  /// where the row has no room for it, and the Strings named are cut short
  /// where they alone have none.
  void drawNeverDestroyed(const std::string &ending) {
    std::vector<std::string> never;
    for (const auto &[number, life] : model.strings) {
      if (!life.destroyed) {
        never.push_back(numberName(number));
      }
    }
    if (never.empty()) {
      return;
    }
    std::string head = rightAligned(chartWords().end, lineWidth) + "  ";
    for (const StringLife *life : holders) {
      head += padded(life != nullptr && !life->destroyed ? "?" : "", cell);
    }
    const auto named = [&](std::size_t shown) {
      std::string list;
      for (std::size_t k = 0; k < shown; ++k) {
        list += (k == 0 ? "" : ", ") + never[k];
      }
      // Given the names as one item, listText counts the rest after it.
      return shown == never.size() ? list
                                   : listText({list}, 1 + never.size() - shown);
    };
    const std::string whole =
        trimmedRight(head + neverDestroyedText(named(never.size()), ending));
    if (displayWidth(whole) <= kPageWidth) {
      out << whole << '\n';
      return;
    }
    std::size_t shown = never.size();
    while (shown > 1 &&
           displayWidth(head + neverDestroyedText(named(shown), "")) >
               kPageWidth) {
      --shown;
    }
    out << trimmedRight(head + neverDestroyedText(named(shown), "")) << '\n';
    if (!ending.empty()) {
      out << std::string(lineWidth + 2, ' ') << programEndedText(ending)
          << '\n';
    }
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
  out << '\n' << chartKeyText(model.counts.moves > 0);
  if (std::any_of(model.strings.begin(), model.strings.end(),
                  [](const auto &entry) { return entry.second.untold; })) {
    out << chartUntoldKeyText();
  }
  if (std::any_of(model.strings.begin(), model.strings.end(),
                  [](const auto &entry) { return entry.second.builtUntold; })) {
    out << chartBuiltUntoldKeyText();
  }
  out << '\n';
  for (const auto &entry : model.strings) {
    const StringLife &life = entry.second;
    const Statement *built = model.statementOf(model.events[life.built]);
    // One built at a line not told apart has no statement of its own.
    const std::string place = life.builtUntold
                                  ? "  " + std::string(chartBuiltUntoldText())
                              : built != nullptr ? "  " + built->place()
                                                 : "";
    out << widthKept([&](std::size_t shown) {
      return "  " + numberName(entry.first) + " " +
             lifeText(life, "->", shown) + place;
    }) << '\n';
  }
  Grid(out, model).draw(ending);
}

} // namespace viewer
