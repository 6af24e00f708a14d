/*
 * Writes a run's model as one HTML page: a summary, a key, the touched source lines, an SVG chart
 * of lifelines, a table, and the run's lines as JSON for the page's script. The page is streamed
 * from top to bottom in a single pass, so whatever needs a total, such as the width of an SVG, is
 * computed before its element is opened. The chart puts chart events on rows and Strings on
 * columns, and its parts share the same two functions for coordinates. Source rows, statements and
 * Strings are tied together across the parts by element ids and data attributes, which have to be
 * built the same way wherever they occur.
 */
#include "HtmlChart.h"

#include "Statements.h"
#include "Text.h"
#include "Wording.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace viewer {

namespace {

// The chart's geometry, in pixels: a row per chart event, a column per String.
constexpr int kRow = 24;
// A marker with a number of up to three digits is at most 27 wide and so fits in its column. The
// gaps in arrow() also rely on columns being wider than 12.
constexpr int kColumn = 30;
constexpr int kTop = 16;
constexpr int kTextLeft = 56; ///< where the texts start, after the line numbers
constexpr int kCharWidth = 7; ///< one monospace column, or a little more
/// Source lines shown around each line the run touched.
constexpr unsigned kContext = 1;

// The middle of a column: column 0 is at 12 + 0 + 15 = 27 and column 1 at 57.
int columnX(std::size_t column) {
  return 12 + static_cast<int>(column) * kColumn + kColumn / 2;
}

// The middle of a row: row 0 is at 16 + 0 + 12 = 28 and row 1 at 52. Shapes and texts are placed
// around this line, and a row's band starts kRow / 2 above it.
int rowY(std::size_t row) {
  return kTop + static_cast<int>(row) * kRow + kRow / 2;
}

std::string number(int value) { return std::to_string(value); }

/// The kinds of marker, each with its own shape so that they differ in grey.
enum class Mark { built, copied, assigned, operand, source, destroyed };

// Draws the mark centred on (x, y), at most 9 pixels above or below it, so that it stays inside a
// row of 24. Only the built and copied marks show the label, which goes into the markup as it is:
// callers pass digits or "#".
std::string shapeOf(Mark mark, int x, int y, const std::string &label) {
  const std::string cx = number(x);
  const std::string cy = number(y);
  switch (mark) {
  case Mark::built:
  case Mark::copied: {
    // The pill grows with its label: one or two characters keep the least width of 22, and three
    // take 7 * 3 + 6 = 27.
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
    // The path draws a cross in the square: one stroke down to the right, a move back up by 8,
    // then one stroke down to the left.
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
  // A read changes nothing in a String's life, so it leaves no mark, and marksOf() skips the empty
  // result.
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
  // An event without another String, or one whose two Strings are the same, as in a
  // self-assignment, gets at most the one mark for its own role.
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

/// The first few items, and how many more there are.
std::string listed(const std::vector<std::string> &items) {
  // Three items read "a, b and c". Of eight, the first six are joined by commas and followed by
  // "and 2 more", since the word "and" goes before an item only when it is the very last.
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

/// A line of the run as the page's step panel says it.
std::string lineText(const Model &model, const Event &event) {
  // Output has no member to explain, so its chart text is enough. A trace line gets its gloss in
  // brackets, then what it is about when there is something to tell.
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

// Holds the model by reference and a pointer to one of its Strings, so the model must outlive the
// page and stay unchanged while it is written.
class Page {
public:
  Page(std::ostream &page, const Model &shown)
      : out(page), model(shown), longest(longestOf(shown)) {
    for (std::size_t k = 0; k < model.statements.size(); ++k) {
      const Statement &statement = model.statements[k];
      // The index offered is the current size of files, which is where a new path is then
      // appended, so files[index] is that path. For a path already known, emplace changes nothing
      // and gives its first index.
      auto [found, added] = fileIndex.emplace(statement.path, files.size());
      if (added) {
        files.push_back(statement.path);
      }
      touched[found->second][statement.line].push_back(k);
    }
  }

  // The order matters at the end: the data element comes before the script, and the script comes
  // after all the elements of the page, so they exist when it runs. The title is escaped at both
  // places, while the style and the script are written as they are.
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
    std::vector<std::string> shortLived;
    for (const auto &[n, life] : model.strings) {
      if (life.shortLived()) {
        shortLived.push_back(numberName(n));
      }
    }
    if (longest != nullptr) {
      out << " Longest-lived: <b>" << numberName(longest->number) << "</b>.";
    }
    if (!shortLived.empty()) {
      out << " Short-lived, destroyed within " << kShortLife
          << " rows of being built, named locals included (dashed "
             "lifelines): "
          << listed(shortLived) << ".";
    }
    // Each item is escaped before it is listed, because the joined text is written below without
    // escaping and a chart text can hold a String's characters. The names of the short-lived
    // Strings are only "#" and digits and need none.
    std::vector<std::string> avoidable;
    for (const std::size_t i : model.chartEvents) {
      const Event &event = model.events[i];
      if (event.avoidable) {
        avoidable.push_back("line " + std::to_string(event.line) + ": " +
                            escaped(chartText(model, event)));
      }
    }
    if (!avoidable.empty()) {
      out << " Copies a move could have avoided, since their source was "
             "built in the same statement and destroyed right after, unused "
             "(dashed arrows): "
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
      // The samples come from the same two functions as the chart's markers, so the key follows a
      // change of shape or class. Each is centred in its 30 by 22 picture, where the pill for "#"
      // takes its least width, 22.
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
    // A run without statements has no source pane, and the chart stands alone.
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
        // A line that cannot be read is left out without moving previous, so a gap is still marked
        // when a later line follows. A file with no readable line shows just its name.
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
          // The indexes of the line's statements, separated by spaces, such as "3 7". They count
          // as the "s" members in data() do, which lets a source line be matched with the run's
          // lines.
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
    // Measured in display columns rather than bytes, since the texts hold UTF-8, and on rowText(),
    // the same text that is written below, folded subscripts included.
    std::size_t widestText = 0;
    for (const std::size_t i : model.chartEvents) {
      widestText = std::max(widestText, displayWidth(rowText(model.events[i])));
    }
    // One String that is never destroyed is enough to add a last row, "end", for such lifelines to
    // run down to.
    const bool openEnded =
        std::any_of(model.strings.begin(), model.strings.end(),
                    [](const auto &entry) { return !entry.second.destroyed; });
    const std::size_t rows = model.chartEvents.size() + (openEnded ? 1 : 0);
    // Ten chart events and the "end" row make 16 + 11 * 24 + 16 = 296. Both SVGs get this height,
    // so that their rows line up side by side.
    const int height = kTop + static_cast<int>(rows) * kRow + kTop;
    const int labelsWidth =
        kTextLeft + static_cast<int>(widestText) * kCharWidth + 8;
    // With 4 for model.columns, columnX gives 147 and the width is 177, which leaves room to the
    // right of the last lifeline.
    const int linesWidth = columnX(model.columns) + kColumn;

    out << "<div class=\"chart\"><div class=\"rows\">\n";
    svgStart("labels", labelsWidth, height);
    backgrounds(labelsWidth);
    for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
      const Event &event = model.events[model.chartEvents[row]];
      // The extra classes begin with a space because label() appends them directly to "event".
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
    // arrow() refers to this arrowhead by its id. The reference point is the tip, at 10 of 10, so
    // the tip lies exactly where the path ends, and context-stroke gives it the colour of the
    // arrow that uses it.
    out << "<defs><marker id=\"head\" viewBox=\"0 0 10 10\" refX=\"10\" "
           "refY=\"5\" "
           "markerWidth=\"7\" markerHeight=\"7\" orient=\"auto-start-reverse\">"
           "<path d=\"M0 0 L10 5 L0 10 z\" "
           "fill=\"context-stroke\"/></marker></defs>\n";
    backgrounds(linesWidth);
    for (const auto &entry : model.strings) {
      lifeline(entry.second, rows);
    }
    for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
      arrows(row);
    }
    for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
      markers(row);
    }
    out << "</svg>\n</div></div>\n";
  }

  void svgStart(const char *kind, int width, int height) {
    out << "<svg class=\"" << kind
        << "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width
        << "\" height=\"" << height << "\">\n";
  }

  /// The band that marks the row shown, and grey bands behind the rows of
  /// the program's own output.
  void backgrounds(int width) {
    // SVG paints in document order, so these bands stay behind the texts and lifelines only
    // because chart() calls this first in each SVG. The marking band starts hidden at the first
    // row.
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
    // Line number 0 stands for no line of the run: the "end" row gets no data-line, so it leads
    // nowhere.
    const std::string link =
        lineNumber == 0 ? ""
                        : " data-line=\"" + std::to_string(lineNumber) + "\"";
    // The 4 pixels added to the row's middle move the baseline down, so that the text looks
    // centred. The line is written unescaped, being a number or "end", while the text is escaped.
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

  // The result is plain text, not HTML: it can hold a String's characters and a file's name, so
  // the caller has to escape it.
  std::string labelOf(const StringLife &life) const {
    std::string text = numberName(life.number) + " " + lifeText(life, "→");
    if (const Statement *built = model.statementOf(model.events[life.built])) {
      text += ", built at " + built->place();
    }
    return text;
  }

  void lifeline(const StringLife &life, std::size_t rows) {
    const int x = columnX(life.column);
    // A String never destroyed ends on the extra row that chart() adds. With ten chart events rows
    // is 11, so last is 10, one below the last event. Passing the count of events without that row
    // would end the line on an event.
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
    // The open end gets a downward tip instead of the square of a destruction. It carries the
    // String's number too, so it belongs to the same String as the line.
    if (!life.destroyed) {
      out << "<g class=\"marker never\" data-string=\"" << life.number
          << "\"><path d=\"M" << x - 6 << " " << rowY(last) - 6
          << " l6 8 l6 -8\"/>"
          << "<title>" << escaped(numberName(life.number))
          << " was never destroyed</title></g>\n";
    }
  }

  static std::size_t span(const StringLife &life) {
    // Counted in rows of the chart, not in lines of the run: built on row 2 and destroyed on row 9
    // makes 7, however many lines were folded in between.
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
    // The pointer is to an entry of the model itself, not to a copy, and is null only when there
    // are no Strings.
    return found == model.strings.end() ? nullptr : &found->second;
  }

  /// Whether \p life lived as long as the longest-lived String.
  bool isLongest(const StringLife &life) const {
    // Compares lengths, not Strings, so all that tie for the longest are marked in the chart and
    // the table, while the summary names only the first.
    return longest != nullptr && span(life) == span(*longest);
  }

  /// The title every marker of an event carries: its line, its record, the
  /// trace line and what it means, and its statement.
  std::string titleOf(const Event &event) const {
    std::string text = "line " + std::to_string(event.line) + ", record " +
                       std::to_string(event.seq) + ": " +
                       lineText(model, event);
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
    // Made and escaped once, as both marks of an event carry the same title.
    const std::string title = escaped(titleOf(event));
    for (const auto &[n, mark] : marksOf(event)) {
      const StringLife *life = model.life(n);
      // A String that the model has no life for has no column, so its mark is left out while the
      // event's other mark is still drawn.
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
    // The working String is not part of the concatenation's own event. It is found as the String
    // built on the next chart row, so both arrows slope down one row. If that row is anything but
    // a charted length constructor, or there is no next row, no arrows are drawn.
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
    // A copy or an assignment has both of its Strings in one event, so its arrow is level within
    // the row.
    arrow(event.other, row, event.self, row,
          event.member == Member::assignment ? "assignment" : "copy",
          event.avoidable);
  }

  void arrow(unsigned long long from, std::size_t fromRow,
             unsigned long long to, std::size_t toRow, const char *kind,
             bool avoidable) {
    const StringLife *copied = model.life(from);
    const StringLife *target = model.life(to);
    if (copied == nullptr || target == nullptr) {
      return;
    }
    int x1 = columnX(copied->column);
    int x2 = columnX(target->column);
    const int y1 = rowY(fromRow);
    int y2 = rowY(toRow);
    // End at the edge of the target's marker rather than its middle.
    const int gap = 12;
    // In one column the arrow ends 12 above the target's middle. Otherwise it stops 12 short of
    // the target and starts 6 beside the source: from column 0 to column 2, x goes from 27 and 87
    // to 33 and 75, and the other way from 87 and 27 to 81 and 39. The second comparison sees x2
    // already moved, and still gives the right side because columns are 30 apart.
    if (x1 == x2) {
      y2 -= gap;
    } else {
      x2 += x2 > x1 ? -gap : gap;
      x1 += x2 > x1 ? 6 : -6;
    }
    // The kind serves both as the CSS class and as the word in the title, so renaming one renames
    // the other.
    out << "<path class=\"arrow " << kind << (avoidable ? " avoidable" : "")
        << "\" d=\"M" << x1 << " " << y1 << " L" << x2 << " " << y2
        << "\" marker-end=\"url(#head)\"><title>" << numberName(from) << " → "
        << numberName(to) << " (" << kind << ")"
        << (avoidable ? "; a move could have taken the source's buffer" : "")
        << "</title></path>\n";
  }

  void table() {
    out << "<table>\n<tr><th>String</th><th>characters</th><th>built at</th>"
           "<th>lines</th><th>lived (rows)</th><th>notes</th></tr>\n";
    for (const auto &[n, life] : model.strings) {
      std::string notes;
      // Each note but the last brings its own space, so that they can be combined freely;
      // trimmedRight() removes the one left at the end.
      notes += isLongest(life) ? "longest-lived " : "";
      notes += life.shortLived() ? "short-lived " : "";
      notes += life.destroyed ? "" : "never destroyed";
      const Statement *built = model.statementOf(model.events[life.built]);
      // The row carries the same data-string number as the String's lifeline and markers, which
      // ties the table to the chart.
      out << "<tr data-string=\"" << n << "\"><td>" << numberName(n)
          << "</td><td class=\"chars\">" << escaped(lifeText(life, "→"))
          << "</td><td>" << (built == nullptr ? "" : escaped(built->place()))
          << "</td><td>" << model.events[life.built].line << "–"
          << model.events[life.ended].line << "</td><td>" << span(life)
          << "</td><td>" << trimmedRight(notes) << "</td></tr>\n";
    }
    out << "</table>\n";
  }

  /// The run's lines as data for the script: for each, its number, what it
  /// says, its statement, its row in the chart, and the Strings it builds,
  /// changes or destroys.
  void data() {
    using nlohmann::json;
    json lines = json::array();
    std::size_t row = 0;
    for (std::size_t i = 0; i < model.events.size(); ++i) {
      const Event &event = model.events[i];
      // Moves to the last chart row at or before this event, which relies on chartEvents being in
      // ascending order. With chart events 0, 2 and 5, events 0 and 1 get row 0, events 2 to 4 get
      // row 1, and event 5 and those after it get row 2. A line folded out of the chart thus
      // points at the row above it, and one before the first chart event at row 0.
      while (row + 1 < model.chartEvents.size() &&
             model.chartEvents[row + 1] <= i) {
        ++row;
      }
      json line = {{"n", event.line},
                   {"k", event.isTrace() ? "trace" : "output"},
                   {"t", lineText(model, event)},
                   {"s", event.statement == kNone
                             ? -1
                             : static_cast<long long>(event.statement)},
                   {"r", row}};
      // Output and Strings without a number change nothing that can be followed, so such lines
      // have neither "set" nor "del".
      if (model.charted(event) && event.self != 0) {
        if (event.member == Member::destructor) {
          line["del"] = event.self;
        } else {
          // The value is a list of pairs, here with one pair: the String's number and its
          // characters after the event, as in [[5, "..."]].
          line["set"] =
              json::array({json::array({event.self, charsText(event.after)})});
        }
      }
      lines.push_back(std::move(line));
    }
    json statements = json::array();
    // The order of the model's statements is kept, because the "s" of each line is an index into
    // this array. The lookup of the path cannot fail, as the constructor has entered the path of
    // every statement.
    std::transform(model.statements.begin(), model.statements.end(),
                   std::back_inserter(statements),
                   [this](const Statement &statement) {
                     return json{{"place", placeText(statement)},
                                 {"text", showOutput(statement.text)},
                                 {"row", sourceId(fileIndex.at(statement.path),
                                                  statement.line)}};
                   });
    // The geometry goes along with the data, so the script is told the row height and top margin
    // that the chart was drawn with.
    const json run = {{"lines", lines},
                      {"statements", statements},
                      {"top", kTop},
                      {"row", kRow}};
    // Written compactly, with UTF-8 left as it is. The replace handler puts U+FFFD where bytes are
    // not valid UTF-8; the library's default would throw an exception there, with half of the page
    // already written.
    std::string text = run.dump(-1, ' ', false, json::error_handler_t::replace);
    // Nothing in the data may end the script element early.
    for (std::size_t at = text.find("</"); at != std::string::npos;
         at = text.find("</", at)) {
      // JSON reads "\/" as a plain slash, so the parsed text is unchanged: "</b>" is written as
      // "<\/b>". Outside its strings the JSON has no "<", so the backslash always lands inside a
      // string.
      text.replace(at, 2, "<\\/");
    }
    out << "<script type=\"application/json\" id=\"run\">" << text
        << "</script>\n";
  }

  std::ostream &out;
  const Model &model;
  // One of the model's own Strings, or null in a run without any, which has to be tested before
  // use.
  const StringLife *longest;
  std::vector<std::string> files; ///< the source files, by first use
  // The place of each path in files; the ids of source rows are built from it.
  std::map<std::string, std::size_t> fileIndex;
  /// For each file, its lines that statements are on, and those statements.
  std::map<std::size_t, std::map<unsigned, std::vector<std::size_t>>> touched;
};

} // namespace

// Makes text fit for element content and for attributes in double quotes. Single quotes are left
// alone, so the result must not go into an attribute written with those.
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
      // Control characters, line feeds included, are shown as escapes, and only the tab stays. The
      // cast is needed where char is signed: the bytes of a UTF-8 character from 0x80 on would be
      // negative there, and so less than 0x20, and would be escaped one by one.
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
  // The page is a temporary that lives until write() returns, so its references to the stream and
  // the model hold for as long as they are used.
  Page(out, model).write(title, ending);
}

} // namespace viewer
