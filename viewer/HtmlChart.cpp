#include "HtmlChart.h"

#include "AnnotatedView.h"
#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace viewer {

namespace {

// The chart's geometry, in pixels: a row per event, a column per String.
constexpr int kRow = 24;
constexpr int kColumn = 30;
constexpr int kTop = 16;
constexpr int kTextLeft = 56; ///< where the texts start, after the line numbers
constexpr int kCharWidth =
    7; ///< the width of one monospace column, or a little more

const char *const kStyle = R"(
body { font-family: system-ui, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.3em; }
.chart { overflow: auto; max-height: 80vh; border: 1px solid #bbb; }
.rows { display: flex; width: max-content; }
.labels { position: sticky; left: 0; z-index: 1; background: #fff; border-right: 1px solid #ddd; }
svg text { font-family: ui-monospace, "Noto Sans Mono CJK SC", "DejaVu Sans Mono", monospace; font-size: 13px; }
.line-number { fill: #777; text-anchor: end; }
.output-band { fill: #eeeeee; }
.event.output { font-style: italic; }
.event.unprinted { fill: #a00; }
.lifeline { stroke: #444; stroke-width: 3; }
.lifeline.short { stroke: #999; stroke-width: 2; stroke-dasharray: 5 3; }
.lifeline.longest { stroke: #000; stroke-width: 6; }
.lifeline.open { stroke-dasharray: 1 4; stroke-linecap: round; }
.marker text { font-size: 10px; fill: #fff; text-anchor: middle; font-weight: bold; }
.built rect { fill: #1b7a5a; }
.copied rect { fill: #5e4fa2; }
.assigned path { fill: #e08214; stroke: #000; }
.operand path { fill: #f4a6d7; stroke: #000; }
.source circle { fill: #fff; stroke: #000; stroke-width: 2; }
.destroyed rect { fill: #222; }
.destroyed path { stroke: #fff; stroke-width: 2; }
.never path { fill: none; stroke: #a00; stroke-width: 2; }
.arrow { stroke: #5e4fa2; stroke-width: 1.5; fill: none; }
.arrow.assignment { stroke: #b35806; }
.arrow.concatenation { stroke: #c51b7d; }
.arrow.avoidable { stroke-dasharray: 6 3; stroke-width: 2.5; }
.selected.lifeline { stroke: #0057d9; }
.selected rect, .selected path, .selected circle { stroke: #0057d9; stroke-width: 3; }
table { border-collapse: collapse; margin-top: 1em; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; font-size: 0.9em; }
td.chars { font-family: ui-monospace, monospace; }
.key svg { vertical-align: middle; }
.key span { margin-right: 1.2em; white-space: nowrap; }
@media print {
  .chart { max-height: none; overflow: visible; border: none; }
  body { margin: 0; }
}
)";

// Clicking a lifeline, a marker or a row of the table marks everything that
// belongs to the same String.
const char *const kScript = R"(
document.querySelectorAll('[data-string]').forEach(function (element) {
  element.addEventListener('click', function () {
    var number = element.getAttribute('data-string');
    document.querySelectorAll('.selected').forEach(function (e) { e.classList.remove('selected'); });
    document.querySelectorAll('[data-string="' + number + '"]').forEach(function (e) { e.classList.add('selected'); });
  });
});
)";

/// \p text made safe inside an element or an attribute; control characters
/// other than tab, which XML does not allow, become visible escapes.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", // NOLINT
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += code;
      } else {
        out += c;
      }
    }
  }
  return out;
}

int columnX(std::size_t column) {
  return 12 + static_cast<int>(column) * kColumn + kColumn / 2;
}

int rowY(std::size_t event) {
  return kTop + static_cast<int>(event) * kRow + kRow / 2;
}

std::string number(int value) { return std::to_string(value); }

/// The kinds of marker, each with its own shape so that they differ in grey.
enum class Mark { built, copied, assigned, operand, source, destroyed };

std::string shapeOf(Mark mark, int x, int y, const std::string &label) {
  const std::string cx = number(x);
  const std::string cy = number(y);
  switch (mark) {
  case Mark::built:
  case Mark::copied: {
    const int width = std::max(22, 7 * static_cast<int>(label.size()) + 6);
    return "<rect x=\"" + number(x - width / 2) + "\" y=\"" + number(y - 8) +
           "\" width=\"" + number(width) + "\" height=\"16\" rx=\"8\"/>" +
           "<text x=\"" + cx + "\" y=\"" + number(y + 4) + "\">" + label +
           "</text>";
  }
  case Mark::assigned:
    return "<path d=\"M" + cx + " " + number(y - 9) +
           " l9 9 l-9 9 l-9 -9 z\"/>";
  case Mark::operand:
    return "<path d=\"M" + cx + " " + number(y - 8) + " l8 15 h-16 z\"/>";
  case Mark::source:
    return "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"5\"/>";
  case Mark::destroyed:
    return "<rect x=\"" + number(x - 7) + "\" y=\"" + number(y - 7) +
           "\" width=\"14\" height=\"14\"/><path d=\"M" + number(x - 4) + " " +
           number(y - 4) + " l8 8 m0 -8 l-8 8\"/>";
  }
  return {};
}

const char *classOf(Mark mark) {
  switch (mark) {
  case Mark::built:
    return "built";
  case Mark::copied:
    return "copied";
  case Mark::assigned:
    return "assigned";
  case Mark::operand:
    return "operand";
  case Mark::source:
    return "source";
  case Mark::destroyed:
    return "destroyed";
  }
  return "";
}

/// The marks an event puts on the lifelines of the Strings it involves.
std::vector<std::pair<unsigned long long, Mark>> marksOf(const Record &record) {
  const unsigned long long self = record.object;
  const unsigned long long other = record.other.value_or(0);
  switch (record.member) {
  case Member::constructor:
  case Member::default_constructor:
  case Member::length_constructor:
    return {{self, Mark::built}};
  case Member::copy_constructor:
    return {{other, Mark::source}, {self, Mark::copied}};
  case Member::assignment:
    if (other == self) {
      return {{self, Mark::assigned}};
    }
    return {{other, Mark::source}, {self, Mark::assigned}};
  case Member::concatenation:
    return {{self, Mark::operand}, {other, Mark::operand}};
  case Member::destructor:
    return {{self, Mark::destroyed}};
  case Member::subscript:
  case Member::const_subscript:
    return {};
  }
  return {};
}

/// The first few items, and how many more there are.
std::string listed(const std::vector<std::string> &items) {
  constexpr std::size_t kShown = 6;
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < kShown; ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  if (items.size() > kShown) {
    text += " and " + std::to_string(items.size() - kShown) + " more";
  }
  return text;
}

class Page {
public:
  Page(std::ostream &page, const Run &shown, const Lifetimes &lives)
      : out(page), run(shown), lifetimes(lives), longest(longestOf(lives)) {}

  void write(const std::string &title, const std::string &ending) {
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
           "charset=\"utf-8\">\n"
        << "<title>Lifetimes: " << escaped(title) << "</title>\n<style>"
        << kStyle
        << "</style>\n</head>\n<body>\n<h1>Lifetimes of the Strings in <code>"
        << escaped(title) << "</code></h1>\n";
    summary(ending);
    key();
    chart();
    table();
    out << "<script>" << kScript << "</script>\n</body>\n</html>\n";
  }

private:
  void summary(const std::string &ending) {
    out << "<p>" << lifetimes.strings.size() << " Strings, " << run.traceLines()
        << " trace lines" << (ending.empty() ? "" : "; " + escaped(ending))
        << ".";
    std::vector<std::string> shortLived;
    for (const auto &[n, life] : lifetimes.strings) {
      if (life.shortLived()) {
        shortLived.push_back(numberName(n));
      }
    }
    if (longest != nullptr) {
      out << " Longest-lived: <b>" << numberName(longest->number) << "</b>.";
    }
    if (!shortLived.empty()) {
      out << " Short-lived (dashed lifelines): " << listed(shortLived) << ".";
    }
    std::vector<std::string> avoidable;
    for (const Event &event : lifetimes.events) {
      if (event.avoidable) {
        avoidable.push_back("line " + std::to_string(event.row->line) + ": " +
                            escaped(describeEvent(run, event)));
      }
    }
    if (!avoidable.empty()) {
      out << " Copies a move could have avoided, since their source died "
             "right after (dashed arrows): "
          << listed(avoidable) << ".";
    }
    out << "</p>\n";
  }

  void key() {
    out << "<p class=\"key\">";
    const std::pair<Mark, const char *> marks[] = {
        {Mark::built, "built"},          {Mark::copied, "built as a copy"},
        {Mark::source, "copied from"},   {Mark::assigned, "assigned to"},
        {Mark::operand, "operand of +"}, {Mark::destroyed, "destroyed"}};
    for (const auto &[mark, meaning] : marks) {
      out << "<span><svg width=\"30\" height=\"22\"><g class=\"marker "
          << classOf(mark) << "\">" << shapeOf(mark, 15, 11, "#")
          << "</g></svg>" << meaning << "</span>";
    }
    out << "<span>Click a String to mark it.</span></p>\n";
  }

  /// The chart: on the left, a panel with each row's line number and what
  /// happens, which stays in view while the lifelines on its right scroll
  /// sideways.
  void chart() {
    std::size_t widestText = 0;
    for (const Event &event : lifetimes.events) {
      widestText = std::max(widestText, displayWidth(rowText(event)));
    }
    const bool openEnded =
        std::any_of(lifetimes.strings.begin(), lifetimes.strings.end(),
                    [](const auto &entry) { return !entry.second.destroyed; });
    const std::size_t rows = lifetimes.events.size() + (openEnded ? 1 : 0);
    const int height = kTop + static_cast<int>(rows) * kRow + kTop;
    const int labelsWidth =
        kTextLeft + static_cast<int>(widestText) * kCharWidth + 8;
    const int linesWidth = columnX(lifetimes.columns) + kColumn;

    out << "<div class=\"chart\"><div class=\"rows\">\n";
    svgStart("labels", labelsWidth, height);
    outputBands(labelsWidth);
    for (std::size_t i = 0; i < lifetimes.events.size(); ++i) {
      const Event &event = lifetimes.events[i];
      const bool output = event.row->kind == Row::Kind::output;
      label(i, std::to_string(event.row->line), rowText(event),
            std::string(output ? " output" : "") +
                (event.row->printed ? "" : " unprinted"));
    }
    if (openEnded) {
      label(lifetimes.events.size(), "end",
            "never destroyed: the run ended first", " unprinted");
    }
    out << "</svg>\n";

    // The lifelines, then the arrows, then the markers on top.
    svgStart("lines", linesWidth, height);
    out << "<defs><marker id=\"head\" viewBox=\"0 0 10 10\" refX=\"10\" "
           "refY=\"5\" "
           "markerWidth=\"7\" markerHeight=\"7\" orient=\"auto-start-reverse\">"
           "<path d=\"M0 0 L10 5 L0 10 z\" "
           "fill=\"context-stroke\"/></marker></defs>\n";
    outputBands(linesWidth);
    for (const auto &[n, life] : lifetimes.strings) {
      lifeline(life, rows);
    }
    for (std::size_t i = 0; i < lifetimes.events.size(); ++i) {
      arrows(i);
    }
    for (std::size_t i = 0; i < lifetimes.events.size(); ++i) {
      markers(i);
    }
    out << "</svg>\n</div></div>\n";
  }

  void svgStart(const char *kind, int width, int height) {
    out << "<svg class=\"" << kind
        << "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width
        << "\" height=\"" << height << "\">\n";
  }

  /// Grey bands behind the rows of the program's own output.
  void outputBands(int width) {
    for (std::size_t i = 0; i < lifetimes.events.size(); ++i) {
      if (lifetimes.events[i].row->kind == Row::Kind::output) {
        out << "<rect class=\"output-band\" x=\"0\" y=\"" << rowY(i) - kRow / 2
            << "\" width=\"" << width << "\" height=\"" << kRow << "\"/>\n";
      }
    }
  }

  void label(std::size_t i, const std::string &line, const std::string &text,
             const std::string &classes) {
    out << "<text class=\"line-number\" x=\"" << kTextLeft - 12 << "\" y=\""
        << rowY(i) + 4 << "\">" << line << "</text><text class=\"event"
        << classes << "\" x=\"" << kTextLeft << "\" y=\"" << rowY(i) + 4
        << "\">" << escaped(text) << "</text>\n";
  }

  std::string rowText(const Event &event) const {
    std::string text = describeEvent(run, event);
    if (const std::string folded = foldedSubscripts(event); !folded.empty()) {
      text += " (" + folded + ")";
    }
    const Record *record = run.recordOf(*event.row);
    if (record != nullptr && isConstructor(record->member)) {
      const auto life = lifetimes.strings.find(record->object);
      if (life != lifetimes.strings.end() && !life->second.location.empty()) {
        text += " at " + life->second.location;
      }
    }
    return text;
  }

  std::string labelOf(const Lifetime &life) const {
    std::string text = numberName(life.number) + " " +
                       quoted(life.firstChars, life.firstCount);
    if (life.lastChars != life.firstChars) {
      text += " → " + quoted(life.lastChars, life.lastCount);
    }
    if (!life.location.empty()) {
      text += ", built at " + life.location;
    }
    return text;
  }

  void lifeline(const Lifetime &life, std::size_t rows) {
    const int x = columnX(life.column);
    const std::size_t last = life.destroyed ? life.ended : rows - 1;
    const std::size_t firstLine = lifetimes.events[life.built].row->line;
    const std::size_t lastLine = lifetimes.events[life.ended].row->line;
    std::string classes = "lifeline";
    classes += life.shortLived() ? " short" : "";
    classes += life.destroyed ? "" : " open";
    classes += isLongest(life) ? " longest" : "";
    out << "<line class=\"" << classes << "\" data-string=\"" << life.number
        << "\" x1=\"" << x << "\" y1=\"" << rowY(life.built) << "\" x2=\"" << x
        << "\" y2=\"" << rowY(last) << "\"><title>" << escaped(labelOf(life))
        << "; lines " << firstLine << "–" << lastLine
        << (life.destroyed ? "" : ", never destroyed") << "</title></line>\n";
    if (!life.destroyed) {
      out << "<g class=\"marker never\" data-string=\"" << life.number
          << "\"><path d=\"M" << x - 6 << " " << rowY(last) - 6
          << " l6 8 l6 -8\"/>"
          << "<title>" << escaped(numberName(life.number))
          << " was never destroyed</title></g>\n";
    }
  }

  static std::size_t span(const Lifetime &life) {
    return life.ended - life.built;
  }

  /// The String that lived through the most events (the first, if several
  /// did), or null in a run without Strings.
  static const Lifetime *longestOf(const Lifetimes &lives) {
    const auto found =
        std::max_element(lives.strings.begin(), lives.strings.end(),
                         [](const auto &a, const auto &b) {
                           return span(a.second) < span(b.second);
                         });
    return found == lives.strings.end() ? nullptr : &found->second;
  }

  /// Whether \p life lived as long as the longest-lived String.
  bool isLongest(const Lifetime &life) const {
    return longest != nullptr && span(life) == span(*longest);
  }

  /// The title every marker of an event carries: its line, its record, the
  /// trace line and what it means.
  std::string titleOf(const Event &event, const Record &record) const {
    const MemberInfo &info = infoOf(record.member);
    return "line " + std::to_string(event.row->line) + ", record " +
           std::to_string(record.seq) + ": " + std::string(info.utf8Text) +
           " (" + std::string(info.gloss) + ")" +
           (event.row->printed ? "" : ", not printed") + " — " +
           describeTrace(run, *event.row, false);
  }

  void markers(std::size_t i) {
    const Event &event = lifetimes.events[i];
    const Record *record = run.recordOf(*event.row);
    if (record == nullptr) {
      return;
    }
    const std::string title = escaped(titleOf(event, *record));
    for (const auto &[n, mark] : marksOf(*record)) {
      const auto life = lifetimes.strings.find(n);
      if (life == lifetimes.strings.end()) {
        continue;
      }
      out << "<g class=\"marker " << classOf(mark) << "\" data-string=\"" << n
          << "\">"
          << shapeOf(mark, columnX(life->second.column), rowY(i),
                     std::to_string(n))
          << "<title>" << title << "</title></g>\n";
    }
  }

  /// Arrows from a copy's or an assignment's source to its target, and from
  /// the operands of operator+ to its working String, built next.
  void arrows(std::size_t i) {
    const Event &event = lifetimes.events[i];
    const Record *record = run.recordOf(*event.row);
    if (record == nullptr || !record->other ||
        *record->other == record->object) {
      return;
    }
    if (record->member == Member::concatenation) {
      const Record *next = i + 1 < lifetimes.events.size()
                               ? run.recordOf(*lifetimes.events[i + 1].row)
                               : nullptr;
      if (next != nullptr && next->member == Member::length_constructor) {
        arrow(record->object, i, next->object, i + 1, "concatenation", false);
        arrow(*record->other, i, next->object, i + 1, "concatenation", false);
      }
      return;
    }
    arrow(*record->other, i, record->object, i,
          record->member == Member::assignment ? "assignment" : "copy",
          event.avoidable);
  }

  void arrow(unsigned long long from, std::size_t fromRow,
             unsigned long long to, std::size_t toRow, const char *kind,
             bool avoidable) {
    const auto source = lifetimes.strings.find(from);
    const auto target = lifetimes.strings.find(to);
    if (source == lifetimes.strings.end() ||
        target == lifetimes.strings.end()) {
      return;
    }
    int x1 = columnX(source->second.column);
    int x2 = columnX(target->second.column);
    const int y1 = rowY(fromRow);
    int y2 = rowY(toRow);
    // End at the edge of the target's marker rather than its middle.
    const int gap = 12;
    if (x1 == x2) {
      y2 -= gap;
    } else {
      x2 += x2 > x1 ? -gap : gap;
      x1 += x2 > x1 ? 6 : -6;
    }
    out << "<path class=\"arrow " << kind << (avoidable ? " avoidable" : "")
        << "\" d=\"M" << x1 << " " << y1 << " L" << x2 << " " << y2
        << "\" marker-end=\"url(#head)\"><title>" << numberName(from) << " → "
        << numberName(to) << " (" << kind << ")"
        << (avoidable ? "; a move could have taken the source's buffer" : "")
        << "</title></path>\n";
  }

  void table() {
    out << "<table>\n<tr><th>String</th><th>characters</th><th>built at</th>"
           "<th>lines</th><th>lived (events)</th><th>notes</th></tr>\n";
    for (const auto &[n, life] : lifetimes.strings) {
      std::string chars = quoted(life.firstChars, life.firstCount);
      if (life.lastChars != life.firstChars) {
        chars += " → " + quoted(life.lastChars, life.lastCount);
      }
      std::string notes;
      notes += isLongest(life) ? "longest-lived " : "";
      notes += life.shortLived() ? "short-lived " : "";
      notes += life.destroyed ? "" : "never destroyed";
      out << "<tr data-string=\"" << n << "\"><td>" << numberName(n)
          << "</td><td class=\"chars\">" << escaped(chars) << "</td><td>"
          << escaped(life.location) << "</td><td>"
          << lifetimes.events[life.built].row->line << "–"
          << lifetimes.events[life.ended].row->line << "</td><td>"
          << life.ended - life.built << "</td><td>" << notes << "</td></tr>\n";
    }
    out << "</table>\n";
  }

  std::ostream &out;
  const Run &run;
  const Lifetimes &lifetimes;
  const Lifetime *longest;
};

} // namespace

void writeHtmlChart(std::ostream &out, const Run &run,
                    const Lifetimes &lifetimes, const std::string &title,
                    const std::string &ending) {
  Page(out, run, lifetimes).write(title, ending);
}

} // namespace viewer
