/*
 * Writes two compared runs as one self-contained HTML page, a table with the first run on the left
 * and the second on the right. writeComparePage walks the comparison's blocks in order, putting a
 * statement row above a block's event rows where one is due. Cell texts come from StatementTexts
 * and rowText, and writeRow escapes them. The embedded script then steps through the event rows,
 * finding them by the classes and ids written here.
 */
#include "views/ComparePage.h"

#include "narration/Narration.h"
#include "text/Html.h"
#include "text/Text.h"
#include "views/Wording.h"

#include <optional>
#include <vector>

namespace viewer {

namespace {

// The selectors depend on the markup below: "statement" and "event" are the kinds passed to
// writeRow, "first" and "second" come from classOf, and "current" is set by the script. A row of
// both runs has no colour of its own. The pre-wrap keeps runs of spaces in the cells.
const char *const kStyle = R"(
body { font: 14px/1.4 sans-serif; margin: 1em; }
h1 { font-size: 1em; font-family: monospace; white-space: pre; }
table { border-collapse: collapse; width: 100%; font-family: monospace; }
th { text-align: left; border-bottom: 1px solid #888; }
td { padding: 0 0.5em; white-space: pre-wrap; width: 50%; vertical-align: top; }
tr.statement td { color: #555; padding-top: 0.5em; }
tr.event { cursor: pointer; }
tr.first td:first-child { background: #fdd; }
tr.second td:last-child { background: #dfd; }
tr.current td { outline: 2px solid #36c; }
#now { position: sticky; top: 0; background: #fff; padding: 0.3em 0; }
)";

// Steps through the event rows, both runs at once: buttons, the arrow
// keys, or a click on a row.
const char *const kScript = R"(
(function () {
  const rows = Array.from(document.querySelectorAll('tr.event'));
  const now = document.getElementById('now-text');
  const pattern = now.dataset.pattern;
  let current = -1;
  function show(index) {
    if (rows.length === 0) { return; }
    index = Math.max(0, Math.min(rows.length - 1, index));
    if (current >= 0) { rows[current].classList.remove('current'); }
    current = index;
    rows[current].classList.add('current');
    if (rows[current].scrollIntoView) { rows[current].scrollIntoView({ block: 'nearest' }); }
    now.textContent = pattern.replace('{row}', String(current + 1))
                             .replace('{rows}', String(rows.length));
  }
  document.getElementById('previous').addEventListener('click', function () { show(current - 1); });
  document.getElementById('next').addEventListener('click', function () { show(current + 1); });
  rows.forEach(function (row, index) {
    row.addEventListener('click', function () { show(index); });
  });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowRight') { show(current + 1); event.preventDefault(); }
    if (event.key === 'ArrowUp' || event.key === 'ArrowLeft') { show(current - 1); event.preventDefault(); }
  });
  show(0);
})();
)";

// The names become CSS classes, so they must stay in step with kStyle.
const char *classOf(Side side) {
  switch (side) {
  case Side::both:
    return "both";
  case Side::first:
    return "first";
  case Side::second:
    return "second";
  }
  return "";
}

/// Each statement's place and text, said once however many blocks it has.
class StatementTexts {
public:
  // The model is kept by reference and must outlive this object. One empty slot for each statement
  // makes every index into the run's statements valid.
  explicit StatementTexts(const Model &run)
      : model(run), texts(run.statements.size()) {}

  /// Statement \p index's, or nothing for kNone.
  std::string of(std::size_t index) {
    if (index == kNone) {
      return {};
    }
    // A reference into the cache, so the text made below is kept for the next block with the same
    // statement. The optional tells a text not made yet from one that came out empty.
    std::optional<std::string> &text = texts[index];
    if (!text) {
      const StatementNarration said = narrateStatement(model.statements[index]);
      text = said.where + (said.source.empty() ? "" : "  " + said.source);
    }
    return *text;
  }

private:
  const Model &model;
  std::vector<std::optional<std::string>> texts;
};

/// What an event does, as a chart's row says it.
std::string rowText(const ComparedRun &run, std::size_t index, bool elsewhere) {
  // The run has no event in this row: its cell stays empty, without the remark about elsewhere
  // too.
  if (index == kNone) {
    return {};
  }
  const Event &event = run.events[index];
  // The pattern depends on the event, and its named slots are filled with that event's values.
  return fill(rowPattern(run.model, event),
              [&](std::string_view name) {
                return slotValue(run.model, event, name);
              }) +
         (elsewhere ? std::string(elsewhereText()) : "");
}

// Only the two texts are escaped; \p kind goes into the attribute as it is and has to be a plain
// class name.
void writeRow(std::ostream &out, const char *kind, Side side,
              const std::string &first, const std::string &second) {
  out << "<tr class=\"" << kind << ' ' << classOf(side) << "\"><td>"
      << escaped(first) << "</td><td>" << escaped(second) << "</td></tr>\n";
}

} // namespace

void writeComparePage(std::ostream &out, const ComparedRun &firstRun,
                      const ComparedRun &secondRun,
                      const Comparison &comparison,
                      const RunTitle (&titles)[2]) {
  const Model &first = firstRun.model;
  const Model &second = secondRun.model;
  const ComparePageWords &words = comparePageWords();
  // Both headings share one h1, whose "white-space: pre" turns the line feed between them into a
  // line break.
  const std::string headings[2] = {
      runHeading(Side::first, titles[0].name, titles[0].ending),
      runHeading(Side::second, titles[1].name, titles[1].ending)};
  out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      << "<title>" << escaped(titles[0].name + " / " + titles[1].name)
      << "</title><style>" << kStyle << "</style></head><body>\n<h1>"
      << escaped(headings[0]) << '\n'
      << escaped(headings[1]) << "</h1>\n";
  if (comparison.shareNoStatement) {
    out << "<p>" << escaped(noCommonStatementText()) << "</p>\n";
  }
  // The span starts empty. The script reads the pattern from its data attribute, puts the row's
  // number and the number of rows in place of {row} and {rows}, and so needs these ids unchanged.
  out << "<div id=\"now\"><button id=\"previous\">" << escaped(words.previous)
      << "</button> <button id=\"next\">" << escaped(words.next)
      << "</button> <span id=\"now-text\" data-pattern=\""
      << escaped(words.step) << "\"></span></div>\n<table><tr><th>"
      << escaped(words.firstColumn) << "</th><th>"
      << escaped(words.secondColumn) << "</th></tr>\n";
  StatementTexts firstTexts(first);
  StatementTexts secondTexts(second);
  for (const CompareBlock &block : comparison.blocks) {
    // Blocks of program output get no statement row, nor does any block when the comparison is
    // made without statements.
    if (!block.output && comparison.statements) {
      // Only when neither side has a statement is that said in words, and only in the columns of
      // runs the block belongs to: for a block of the first run alone, the left cell says so and
      // the right stays empty. If just one side has a statement, the other cell is empty.
      const bool none =
          block.firstStatement == kNone && block.secondStatement == kNone;
      writeRow(out, "statement", block.side,
               none && block.side != Side::second
                   ? std::string(noStatementText())
                   : firstTexts.of(block.firstStatement),
               none && block.side != Side::first
                   ? std::string(noStatementText())
                   : secondTexts.of(block.secondStatement));
    }
    for (const CompareRow &row : block.rows) {
      writeRow(out, "event", row.side,
               rowText(firstRun, row.first, row.elsewhere),
               rowText(secondRun, row.second, row.elsewhere));
    }
  }
  // The script comes after the table because it looks up the rows and buttons as soon as it runs;
  // placed in the head, it would find none of them.
  out << "</table>\n<p>" << escaped("-- " + differencesText(comparison))
      << "</p>\n<script>" << kScript << "</script>\n</body></html>\n";
}

} // namespace viewer
