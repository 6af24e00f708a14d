#include "views/HtmlChart.h"

#include "statements/Statements.h"
#include "text/Text.h"
#include "views/Wording.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace viewer {

namespace {

// The chart's geometry, in pixels: a row per chart event, a column per String.
constexpr int kRow = 24;
constexpr int kColumn = 30;
constexpr int kTop = 16;
constexpr int kTextLeft = 56; ///< where the texts start, after the line numbers
constexpr int kCharWidth = 7; ///< one monospace column, or a little more
/// Source lines shown around each line the run touched.
constexpr unsigned kContext = 1;

int columnX(std::size_t column) {
  return 12 + static_cast<int>(column) * kColumn + kColumn / 2;
}

int rowY(std::size_t row) {
  return kTop + static_cast<int>(row) * kRow + kRow / 2;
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

/// The mark a String with \p role gets; none for reads.
std::optional<Mark> markFor(Role role, bool copy) {
  switch (role) {
  case Role::built:
    return copy ? Mark::copied : Mark::built;
  case Role::copiedFrom:
    return Mark::source;
  case Role::assignedTo:
    return Mark::assigned;
  case Role::operand:
    return Mark::operand;
  case Role::destroyed:
    return Mark::destroyed;
  case Role::read:
  case Role::none:
    break;
  }
  return std::nullopt;
}

/// The marks an event puts on the lifelines of the Strings it involves.
std::vector<std::pair<unsigned long long, Mark>> marksOf(const Event &event) {
  std::vector<std::pair<unsigned long long, Mark>> marks;
  const bool copy = event.member == Member::copy_constructor;
  if (event.other != 0 && event.other != event.self) {
    if (const auto mark = markFor(event.otherRole(), copy)) {
      marks.emplace_back(event.other, *mark);
    }
  }
  if (const auto mark = markFor(event.selfRole(), copy)) {
    marks.emplace_back(event.self, *mark);
  }
  return marks;
}

/// A list of items as a sentence shows it: the first few, and how many
/// more there are. Only the first few are kept, however many are added.
class Listing {
public:
  static constexpr std::size_t kShown = 6;

  bool wants() const { return total < kShown; }
  /// Adds an item; \p item is only asked for while wants().
  template <typename Item> void add(const Item &item) {
    if (wants()) {
      items.push_back(item());
    }
    ++total;
  }
  bool empty() const { return total == 0; }

  std::string text() const {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
      text += (i == 0 ? "" : i + 1 == total ? " and " : ", ") + items[i];
    }
    if (total > kShown) {
      text += " and " + std::to_string(total - kShown) + " more";
    }
    return text;
  }

private:
  std::vector<std::string> items;
  std::size_t total = 0;
};

/// A line of the run as the page's step panel says it.
std::string lineText(const Model &model, const Event &event) {
  if (!event.isTrace()) {
    return chartText(model, event);
  }
  const MemberInfo &info = infoOf(event.member);
  std::string text =
      std::string(info.utf8Text) + " (" + std::string(info.gloss) + ")";
  if (const std::string about = traceText(model, event); !about.empty()) {
    text += " — " + about;
  }
  return text + printedText(event);
}

/// The id of the source row of \p file's line \p line.
std::string sourceId(std::size_t file, unsigned line) {
  return "src-" + std::to_string(file) + "-" + std::to_string(line);
}

/// The most chart rows the page writes as SVG; a longer run's chart is
/// drawn by the page's script, the rows in view at a time.
/// TRACED_STRING_VIEW_PAGE_ROWS sets another number.
std::size_t drawnAbove() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, before any thread
  if (const char *rows = std::getenv("TRACED_STRING_VIEW_PAGE_ROWS")) {
    char *end = nullptr;
    const unsigned long long value = std::strtoull(rows, &end, 10);
    if (end != rows && *end == '\0') {
      return static_cast<std::size_t>(value);
    }
  }
  return 4000;
}

class Page {
public:
  Page(std::ostream &page, const Model &shown)
      : out(page), model(shown), longest(longestOf(shown)),
        openEnded(std::any_of(
            model.strings.begin(), model.strings.end(),
            [](const auto &entry) { return !entry.second.destroyed; })),
        drawn(rowCount() > drawnAbove()) {
    for (std::size_t k = 0; k < model.statements.size(); ++k) {
      const Statement &statement = model.statements[k];
      auto [found, added] = fileIndex.emplace(statement.path, files.size());
      if (added) {
        files.push_back(statement.path);
      }
      touched[found->second][statement.line].push_back(k);
    }
  }

  void write(const std::string &title, const std::string &ending) {
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
           "charset=\"utf-8\">\n"
        << "<title>Lifetimes: " << escaped(title) << "</title>\n<style>"
        << kPageStyle
        << "</style>\n</head>\n<body>\n<h1>Lifetimes of the Strings in <code>"
        << escaped(title) << "</code></h1>\n";
    summary(ending);
    key();
    stepper();
    out << "<div class=\"panes\">\n";
    source();
    chart();
    out << "</div>\n";
    table();
    data();
    out << "<script>" << kPageScript << "</script>\n</body>\n</html>\n";
  }

private:
  void summary(const std::string &ending) {
    out << "<p>" << escaped(countsText(model))
        << (ending.empty() ? "" : "; " + escaped(ending)) << ".";
    Listing shortLived;
    for (const auto &[n, life] : model.strings) {
      if (life.shortLived()) {
        shortLived.add([n = n] { return numberName(n); });
      }
    }
    if (longest != nullptr) {
      out << " Longest-lived: <b>" << numberName(longest->number) << "</b>.";
    }
    if (!shortLived.empty()) {
      out << " Short-lived, destroyed within " << kShortLife
          << " rows of being built, named locals included (dashed "
             "lifelines): "
          << shortLived.text() << ".";
    }
    Listing avoidable;
    for (const std::size_t i : model.chartEvents) {
      const Event &event = model.events[i];
      if (event.avoidable) {
        avoidable.add([&] {
          return "line " + std::to_string(event.line) + ": " +
                 escaped(chartText(model, event));
        });
      }
    }
    if (!avoidable.empty()) {
      out << " Copies a move could have avoided, since their source was "
             "built in the same statement and destroyed right after, unused "
             "(dashed arrows): "
          << avoidable.text() << ".";
    }
    if (drawn) {
      out << " The chart has " << rowCount()
          << " rows, more than the page holds at once as drawings: the page "
             "draws the rows in view as it scrolls, and the table lists the "
             "Strings alive in them.";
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

  /// The buttons, and the panel that the script fills with the line shown.
  void stepper() {
    out << "<p class=\"step\"><button id=\"previous\" type=\"button\">← "
           "previous</button> <button id=\"next\" type=\"button\">next "
           "→</button> Step through the run with the buttons or the arrow "
           "keys; click a row or a source line to go there.</p>\n"
        << "<div id=\"now\"><p>Line 1.</p></div>\n";
  }

  /// The program's own source: the lines the run touched, with a little
  /// context, each file under its name.
  void source() {
    if (files.empty()) {
      return;
    }
    const SourceLines lines = sourceFilesOnDisk();
    out << "<div class=\"source\">\n";
    for (std::size_t f = 0; f < files.size(); ++f) {
      const auto &rows = touched[f];
      out << "<div class=\"name\">"
          << escaped(model.statements[rows.begin()->second.front()].file)
          << "</div>\n";
      std::set<unsigned> shown;
      for (const auto &entry : rows) {
        for (unsigned n = entry.first > kContext ? entry.first - kContext : 1;
             n <= entry.first + kContext; ++n) {
          shown.insert(n);
        }
      }
      unsigned previous = 0;
      for (const unsigned n : shown) {
        const std::optional<std::string> text = lines(files[f], n);
        if (!text) {
          continue;
        }
        if (previous != 0 && n > previous + 1) {
          out << "<div class=\"gap\">⋮</div>\n";
        }
        previous = n;
        const auto statements = rows.find(n);
        if (statements == rows.end()) {
          out << "<div class=\"src context\">";
        } else {
          std::string ids;
          for (const std::size_t k : statements->second) {
            ids += (ids.empty() ? "" : " ") + std::to_string(k);
          }
          out << "<div class=\"src\" id=\"" << sourceId(f, n)
              << "\" data-statements=\"" << ids << "\">";
        }
        out << "<span class=\"ln\">" << n << "</span>"
            << escaped(showOutput(*text)) << "</div>\n";
      }
    }
    out << "</div>\n";
  }

  /// The chart: on the left, a panel with each row's line number and what
  /// happens, which stays in view while the lifelines on its right scroll
  /// sideways.
  void chart() {
    std::size_t widestText = 0;
    for (const std::size_t i : model.chartEvents) {
      widestText = std::max(widestText, displayWidth(rowText(model.events[i])));
    }
    const int height = kTop + static_cast<int>(rowCount()) * kRow + kTop;
    labelsWidth = kTextLeft + static_cast<int>(widestText) * kCharWidth + 8;
    linesWidth = columnX(model.columns) + kColumn;

    if (drawn) {
      // The script sizes the drawings to the view and fills them.
      out << "<div class=\"chart drawn\"><div class=\"spacer\"><div "
             "class=\"rows\">\n";
      svgStart("labels", labelsWidth, 0);
      out << "</svg>\n";
      svgStart("lines", linesWidth, 0);
      arrowHead();
      out << "</svg>\n</div></div></div>\n";
      return;
    }
    out << "<div class=\"chart\"><div class=\"rows\">\n";
    svgStart("labels", labelsWidth, height);
    backgrounds(labelsWidth);
    for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
      const Event &event = model.events[model.chartEvents[row]];
      label(row, std::to_string(event.line), rowText(event),
            std::string(event.isTrace() ? "" : " output") +
                (event.printed ? "" : " unprinted"),
            event.line);
    }
    if (openEnded) {
      label(model.chartEvents.size(), "end",
            "never destroyed: the run ended first", " unprinted", 0);
    }
    out << "</svg>\n";

    // The lifelines, then the arrows, then the markers on top.
    svgStart("lines", linesWidth, height);
    arrowHead();
    backgrounds(linesWidth);
    for (const auto &entry : model.strings) {
      lifeline(entry.second, rowCount());
    }
    for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
      arrows(row);
    }
    for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
      markers(row);
    }
    out << "</svg>\n</div></div>\n";
  }

  /// The chart's rows: one per chart event, and one at the end for the
  /// Strings never destroyed.
  std::size_t rowCount() const {
    return model.chartEvents.size() + (openEnded ? 1 : 0);
  }

  void arrowHead() {
    out << "<defs><marker id=\"head\" viewBox=\"0 0 10 10\" refX=\"10\" "
           "refY=\"5\" "
           "markerWidth=\"7\" markerHeight=\"7\" orient=\"auto-start-reverse\">"
           "<path d=\"M0 0 L10 5 L0 10 z\" "
           "fill=\"context-stroke\"/></marker></defs>\n";
  }

  void svgStart(const char *kind, int width, int height) {
    out << "<svg class=\"" << kind
        << "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width
        << "\" height=\"" << height << "\">\n";
  }

  /// The band that marks the row shown, and grey bands behind the rows of
  /// the program's own output.
  void backgrounds(int width) {
    out << "<rect class=\"now-row\" x=\"0\" y=\"" << kTop << "\" width=\""
        << width << "\" height=\"" << kRow << "\" visibility=\"hidden\"/>\n";
    for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
      if (!model.events[model.chartEvents[row]].isTrace()) {
        out << "<rect class=\"output-band\" x=\"0\" y=\""
            << rowY(row) - kRow / 2 << "\" width=\"" << width << "\" height=\""
            << kRow << "\"/>\n";
      }
    }
  }

  void label(std::size_t row, const std::string &line, const std::string &text,
             const std::string &classes, std::size_t lineNumber) {
    const std::string link =
        lineNumber == 0 ? ""
                        : " data-line=\"" + std::to_string(lineNumber) + "\"";
    out << "<text class=\"line-number\"" << link << " x=\"" << kTextLeft - 12
        << "\" y=\"" << rowY(row) + 4 << "\">" << line
        << "</text><text class=\"event" << classes << "\"" << link << " x=\""
        << kTextLeft << "\" y=\"" << rowY(row) + 4 << "\">" << escaped(text)
        << "</text>\n";
  }

  std::string rowText(const Event &event) const {
    std::string text = chartText(model, event);
    if (const std::string folded = foldedSubscripts(event); !folded.empty()) {
      text += " (" + folded + ")";
    }
    return text;
  }

  std::string labelOf(const StringLife &life) const {
    std::string text = numberName(life.number) + " " + lifeText(life, "→");
    if (const Statement *built = model.statementOf(model.events[life.built])) {
      text += ", built at " + built->place();
    }
    return text;
  }

  void lifeline(const StringLife &life, std::size_t rows) {
    const int x = columnX(life.column);
    const std::size_t last = life.destroyed ? life.chartEnded : rows - 1;
    std::string classes = "lifeline";
    classes += life.shortLived() ? " short" : "";
    classes += life.destroyed ? "" : " open";
    classes += isLongest(life) ? " longest" : "";
    out << "<line class=\"" << classes << "\" data-string=\"" << life.number
        << "\" x1=\"" << x << "\" y1=\"" << rowY(life.chartBuilt) << "\" x2=\""
        << x << "\" y2=\"" << rowY(last) << "\"><title>"
        << escaped(labelOf(life)) << "; lines " << model.events[life.built].line
        << "–" << model.events[life.ended].line
        << (life.destroyed ? "" : ", never destroyed") << "</title></line>\n";
    if (!life.destroyed) {
      out << "<g class=\"marker never\" data-string=\"" << life.number
          << "\"><path d=\"M" << x - 6 << " " << rowY(last) - 6
          << " l6 8 l6 -8\"/>"
          << "<title>" << escaped(numberName(life.number))
          << " was never destroyed</title></g>\n";
    }
  }

  static std::size_t span(const StringLife &life) {
    return life.chartEnded - life.chartBuilt;
  }

  /// The String that lived through the most rows (the first, if several
  /// did), or null in a run without Strings.
  static const StringLife *longestOf(const Model &model) {
    const auto found =
        std::max_element(model.strings.begin(), model.strings.end(),
                         [](const auto &a, const auto &b) {
                           return span(a.second) < span(b.second);
                         });
    return found == model.strings.end() ? nullptr : &found->second;
  }

  /// Whether \p life lived as long as the longest-lived String.
  bool isLongest(const StringLife &life) const {
    return longest != nullptr && span(life) == span(*longest);
  }

  /// The title every marker of an event carries: its line, the trace line
  /// and what it means, and its statement.
  std::string titleOf(const Event &event) const {
    std::string text =
        "line " + std::to_string(event.line) + ": " + lineText(model, event);
    if (const Statement *statement = model.statementOf(event)) {
      text += " — " + placeText(*statement);
    }
    return text;
  }

  void markers(std::size_t row) {
    const Event &event = model.events[model.chartEvents[row]];
    if (!model.charted(event)) {
      return;
    }
    const std::string title = escaped(titleOf(event));
    for (const auto &[n, mark] : marksOf(event)) {
      const StringLife *life = model.life(n);
      if (life == nullptr) {
        continue;
      }
      out << "<g class=\"marker " << classOf(mark) << "\" data-string=\"" << n
          << "\">"
          << shapeOf(mark, columnX(life->column), rowY(row), std::to_string(n))
          << "<title>" << title << "</title></g>\n";
    }
  }

  /// Arrows from a copy's or an assignment's source to its target, and from
  /// the operands of operator+ to its working String, built next.
  void arrows(std::size_t row) {
    const Event &event = model.events[model.chartEvents[row]];
    if (!model.charted(event) || event.other == 0 ||
        event.other == event.self) {
      return;
    }
    if (event.member == Member::concatenation) {
      if (row + 1 < model.chartEvents.size()) {
        const Event &next = model.events[model.chartEvents[row + 1]];
        if (model.charted(next) && next.member == Member::length_constructor) {
          arrow(event.self, row, next.self, row + 1, "concatenation", false);
          arrow(event.other, row, next.self, row + 1, "concatenation", false);
        }
      }
      return;
    }
    arrow(event.other, row, event.self, row,
          event.member == Member::assignment ? "assignment" : "copy",
          event.avoidable);
  }

  void arrow(unsigned long long from, std::size_t fromRow,
             unsigned long long to, std::size_t toRow, const char *kind,
             bool avoidable) {
    const StringLife *fromLife = model.life(from);
    const StringLife *toLife = model.life(to);
    if (fromLife == nullptr || toLife == nullptr) {
      return;
    }
    int x1 = columnX(fromLife->column);
    int x2 = columnX(toLife->column);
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
    out << "<table "
           "id=\"strings\">\n<tr><th>String</th><th>characters</th><th>built "
           "at</th>"
           "<th>lines</th><th>lived (rows)</th><th>notes</th></tr>\n";
    if (drawn) {
      out << "</table>\n";
      return;
    }
    for (const auto &[n, life] : model.strings) {
      std::string notes;
      notes += isLongest(life) ? "longest-lived " : "";
      notes += life.shortLived() ? "short-lived " : "";
      notes += life.destroyed ? "" : "never destroyed";
      const Statement *built = model.statementOf(model.events[life.built]);
      out << "<tr data-string=\"" << n << "\"><td>" << numberName(n)
          << "</td><td class=\"chars\">" << escaped(lifeText(life, "→"))
          << "</td><td>" << (built == nullptr ? "" : escaped(built->place()))
          << "</td><td>" << model.events[life.built].line << "–"
          << model.events[life.ended].line << "</td><td>" << span(life)
          << "</td><td>" << trimmedRight(notes) << "</td></tr>\n";
    }
    out << "</table>\n";
  }

  /// The run as data for the script, written as it goes: for each line of
  /// the run a short array of numbers; for each String its column and rows;
  /// the members, the statements, and a table of the texts the numbers
  /// refer to. The script builds the row texts from them. The layout of
  /// each array is in page.js, which reads them.
  void data() {
    out << "<script type=\"application/json\" id=\"run\">{\"top\":" << kTop
        << ",\"row\":" << kRow << ",\"column\":" << kColumn
        << ",\"textLeft\":" << kTextLeft << ",\"labelsWidth\":" << labelsWidth
        << ",\"linesWidth\":" << linesWidth << ",\"drawn\":" << drawn
        << ",\"openEnded\":" << openEnded << ",\"first\":"
        << (model.events.empty() ? 1 : model.events.front().line)
        << ",\n\"members\":[";
    for (const MemberInfo &info : members()) {
      const bool copy = info.member == Member::copy_constructor;
      const auto mark = [copy](Role role) {
        const std::optional<Mark> found = markFor(role, copy);
        return found ? classOf(*found) : "";
      };
      out << (info.member == Member{} ? "[" : ",[");
      jsonText(info.utf8Text);
      out << ',';
      jsonText(info.gloss);
      out << ',';
      jsonText(mark(formatOf(info.member).self));
      out << ',';
      jsonText(mark(formatOf(info.member).other));
      out << ',';
      jsonText(formatOf(info.member).recordName);
      out << ']';
    }
    out << "],\n\"statements\":[";
    for (const Statement &statement : model.statements) {
      out << (&statement == model.statements.data() ? "[" : ",\n[");
      jsonText(placeText(statement));
      out << ',';
      jsonText(statement.place());
      out << ',';
      jsonText(showOutput(statement.text));
      out << ',';
      jsonText(sourceId(fileIndex.at(statement.path), statement.line));
      out << ']';
    }
    out << "],\n\"lines\":[";
    std::size_t nextRow = 0;
    for (std::size_t i = 0; i < model.events.size(); ++i) {
      const bool charted =
          nextRow < model.chartEvents.size() && model.chartEvents[nextRow] == i;
      nextRow += charted ? 1 : 0;
      out << (i == 0 ? "" : ",\n");
      line(model.events[i], !charted);
    }
    out << "],\n\"gaps\":[";
    // Lines whose number is not one more than the line before's.
    bool firstGap = true;
    for (std::size_t i = 1; i < model.events.size(); ++i) {
      if (model.events[i].line != model.events[i - 1].line + 1) {
        out << (firstGap ? "[" : ",[") << i << ',' << model.events[i].line
            << ']';
        firstGap = false;
      }
    }
    out << "],\n\"strings\":[";
    unsigned long long previous = 0;
    std::size_t built = 0;
    for (const auto &[n, life] : model.strings) {
      out << (n == model.strings.begin()->first ? "" : ",\n");
      strings(life, previous, built);
      previous = n;
      built = life.chartBuilt;
    }
    out << "],\n\"texts\":[";
    for (const std::string *text : textTable) {
      out << (text == textTable.front() ? "" : ",\n");
      jsonText(*text);
    }
    out << "]}</script>\n";
  }

  /// A line of the run: [code, self, text, statement + 1, other,
  /// other's characters, offset, subscripts, constant subscripts, pid], the
  /// zeros at its end left out. The code is the member's index, or 9 for
  /// the program's own output, plus ten times its flags.
  void line(const Event &event, bool folded) {
    std::array<long long, 10> fields{};
    const auto statement = event.statement == kNone
                               ? 0LL
                               : static_cast<long long>(event.statement) + 1;
    if (!event.isTrace()) {
      fields = {kOutput + 10 * ((event.cutBefore ? kCutBefore : 0) |
                                (event.cutAfter ? kCutAfter : 0)),
                0, textIndex(showOutput(event.text)), statement};
    } else {
      const int flags = (event.printed ? 0 : kNotPrinted) |
                        (event.printedUnknown ? kPrintedUnknown : 0) |
                        (event.avoidable ? kAvoidable : 0) |
                        (event.hasRecord() ? 0 : kNoRecord) |
                        (event.processUnknown ? kProcessUnknown : 0) |
                        (folded ? kFolded : 0);
      fields = {static_cast<int>(event.member) + 10 * flags,
                static_cast<long long>(event.self),
                textIndex(charsText(event.after)),
                statement,
                static_cast<long long>(event.other),
                event.member == Member::concatenation
                    ? textIndex(charsText(event.otherChars))
                    : 0,
                static_cast<long long>(event.offset.value_or(0)),
                static_cast<long long>(event.subscripts),
                static_cast<long long>(event.constSubscripts),
                event.pid == model.mainPid ? 0
                                           : static_cast<long long>(event.pid)};
    }
    numbers(fields);
  }

  /// A String: [its number less the one before's, its column, its first
  /// row less the one before's, the rows it lived, its flags, its first
  /// characters, its last characters + 1 or 0 where they are the same, its
  /// constructor's event + 1 and its last event + 1 where the rows do not
  /// tell them], the zeros at its end left out.
  void strings(const StringLife &life, unsigned long long previousNumber,
               std::size_t previousBuilt) {
    const std::size_t lastEvent = life.destroyed
                                      ? model.chartEvents[life.chartEnded]
                                      : model.events.size() - 1;
    const int flags = (life.destroyed ? kDestroyed : 0) |
                      (life.shortLived() ? kShort : 0) |
                      (isLongest(life) ? kLongest : 0);
    numbers(std::array<long long, 9>{
        static_cast<long long>(life.number - previousNumber),
        static_cast<long long>(life.column),
        static_cast<long long>(life.chartBuilt) -
            static_cast<long long>(previousBuilt),
        static_cast<long long>(span(life)), flags,
        textIndex(charsText(life.first)),
        life.last == life.first ? 0 : textIndex(charsText(life.last)) + 1,
        model.chartEvents[life.chartBuilt] == life.built
            ? 0
            : static_cast<long long>(life.built) + 1,
        lastEvent == life.ended ? 0 : static_cast<long long>(life.ended) + 1});
  }

  template <std::size_t N>
  void numbers(const std::array<long long, N> &fields) {
    std::size_t used = N;
    while (used > 1 && fields[used - 1] == 0) {
      --used;
    }
    out << '[';
    for (std::size_t k = 0; k < used; ++k) {
      out << (k == 0 ? "" : ",") << fields[k];
    }
    out << ']';
  }

  /// The index of \p text in the table of texts, added if it is new.
  long long textIndex(std::string text) {
    const auto [found, added] = textIndices.emplace(std::move(text), 0);
    if (added) {
      found->second = textTable.size();
      textTable.push_back(&found->first);
    }
    return static_cast<long long>(found->second);
  }

  /// \p text as a JSON string that cannot end the script element: "<" is
  /// escaped, and a byte that is not valid UTF-8 becomes U+FFFD.
  void jsonText(std::string_view text) {
    out << '"';
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t length = utf8SequenceAt(text, i);
      const auto byte = static_cast<unsigned char>(text[i]);
      if (length == 0) {
        out << "\\ufffd";
        ++i;
        continue;
      }
      if (byte == '"' || byte == '\\') {
        out << '\\' << text[i];
      } else if (byte < 0x20 || byte == '<') {
        out << (byte < 0x10 ? "\\u000" : "\\u00") << hexDigits(byte);
      } else {
        out << text.substr(i, length);
      }
      i += length;
    }
    out << '"';
  }

  // The flags of a line's code, and of a String.
  static constexpr int kOutput = 9;
  static constexpr int kCutBefore = 1;
  static constexpr int kCutAfter = 2;
  static constexpr int kNotPrinted = 1;
  static constexpr int kAvoidable = 2;
  static constexpr int kNoRecord = 4;
  static constexpr int kProcessUnknown = 8;
  static constexpr int kFolded = 16;
  static constexpr int kPrintedUnknown = 32;
  static constexpr int kDestroyed = 1;
  static constexpr int kShort = 2;
  static constexpr int kLongest = 4;

  std::ostream &out;
  const Model &model;
  const StringLife *longest;
  const bool openEnded; ///< some String was never destroyed
  /// Whether the script draws the chart, the run being too long to write
  /// as SVG.
  const bool drawn;
  int labelsWidth = 0;
  int linesWidth = 0;
  std::unordered_map<std::string, std::size_t> textIndices;
  std::vector<const std::string *> textTable; ///< by index
  std::vector<std::string> files; ///< the source files, by first use
  std::map<std::string, std::size_t> fileIndex;
  /// For each file, its lines that statements are on, and those statements.
  std::map<std::size_t, std::map<unsigned, std::vector<std::size_t>>> touched;
};

} // namespace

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
        out += hexEscape(static_cast<unsigned char>(c));
      } else {
        out += c;
      }
    }
  }
  return out;
}

void writeHtmlChart(std::ostream &out, const Model &model,
                    const std::string &title, const std::string &ending) {
  Page(out, model).write(title, ending);
}

} // namespace viewer
