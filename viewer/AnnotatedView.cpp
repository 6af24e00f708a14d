/*
 * Prints a run as text, one line per row: output rows follow a bar, and trace rows are laid out in
 * padded columns of trace text, gloss and description. printAnnotated walks the rows in order and
 * asks describeTrace for the last column, which looks up the row's record and names the Strings in
 * it through numberName. A trace row without a record keeps its first two columns.
 */
#include "AnnotatedView.h"

#include "Text.h"

#include <algorithm>

namespace viewer {

namespace {

/// Columns the trace text takes: the longest line is 16 wide characters.
constexpr std::size_t kTraceColumns = 32;
constexpr std::size_t kGlossColumns = 19;

std::string lineNumber(std::size_t line, std::size_t width) {
  std::string text = std::to_string(line);
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

} // namespace

std::string numberName(unsigned long long number) {
  return number == 0 ? "#?" : "#" + std::to_string(number);
}

std::string describeTrace(const Run &run, const Row &row, bool withLocation) {
  const Record *record = run.recordOf(row);
  if (record == nullptr) {
    return {};
  }
  std::string text =
      numberName(record->object) + " " + quoted(record->chars, record->count);
  const std::string other = numberName(record->other.value_or(0));
  switch (record->member) {
  case Member::copy_constructor:
    text += " ← copy of " + other;
    break;
  case Member::subscript:
  case Member::const_subscript:
    text += " [" + std::to_string(record->offset.value_or(0)) + "]";
    break;
  case Member::assignment:
    // A record without the other number compares unequal to the object here, so it reads "assigned
    // from #?".
    text += " ← assigned from " +
            (record->other == record->object ? "itself" : other);
    break;
  case Member::concatenation:
    text +=
        " + " + other + " " + quoted(record->otherChars, record->otherCount);
    break;
  default:
    break;
  }
  if (withLocation && isConstructor(record->member)) {
    const auto life = run.strings.find(record->object);
    if (life != run.strings.end() && !life->second.location.empty()) {
      text += "  built at " + life->second.location;
    }
  }
  return text;
}

void printAnnotated(std::ostream &out, const Run &run,
                    const ViewOptions &options) {
  const std::size_t width =
      std::max<std::size_t>(2, std::to_string(run.rows.size()).size());
  for (const Row &row : run.rows) {
    std::string line = lineNumber(row.line, width) + "  ";
    if (row.kind == Row::Kind::output) {
      line += "| ";
      line += row.cutBefore ? "…" : "";
      line += showOutput(row.text);
      line += row.cutAfter ? "…" : "";
    } else {
      // The numbers come from the rows, not from a counter, so the printed ones skip over a row
      // left out here.
      if (!options.subscripts && isSubscript(row.member)) {
        continue;
      }
      const MemberInfo &info = infoOf(row.member);
      line += padded(info.utf8Text, kTraceColumns) + "  " +
              padded(info.gloss, kGlossColumns) + "  " +
              describeTrace(run, row, options.locations);
      if (!row.printed) {
        line += "  [not printed]";
      }
      // An empty description would leave the padding at the line's end. Output rows are not
      // trimmed.
      while (!line.empty() && line.back() == ' ') {
        line.pop_back();
      }
    }
    out << line << '\n';
  }
}

} // namespace viewer
