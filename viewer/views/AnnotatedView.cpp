#include "views/AnnotatedView.h"

#include "narration/Narration.h"
#include "text/Text.h"
#include "views/Wording.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

namespace viewer {

namespace {

/// Columns the trace text takes: all but the length constructor's fit.
constexpr std::size_t kTraceColumns = 19;
constexpr std::size_t kGlossColumns = 19;

/// A member's trace text and gloss, each padded to its column, as every
/// trace line of that member starts after its number; and their columns.
struct MemberColumns {
  std::string text;
  std::size_t width = 0;
};

// Builds the table on the first call and reuses it, so a long run doesn't pad and measure the same
// texts per line. Slots are indexed by the member's numeric value, which must therefore stay below
// the size of kMembers.
const MemberColumns &memberColumns(Member member) {
  using traced_string::records::kMembers;
  static const auto columns = [] {
    std::array<MemberColumns, std::size(kMembers)> table;
    for (const auto &format : kMembers) {
      std::string text = padded(utf8TraceText(format.member), kTraceColumns) +
                         "  " + padded(glossOf(format.member), kGlossColumns) +
                         "  ";
      const std::size_t width = displayWidth(text);
      table[static_cast<std::size_t>(format.member)] = {std::move(text), width};
    }
    return table;
  }();
  return columns[static_cast<std::size_t>(member)];
}

} // namespace

std::string traceRow(const Model &model, const Event &event,
                     std::size_t numberWidth) {
  const MemberColumns &columns = memberColumns(event.member);
  const std::string number = std::to_string(event.line);
  const std::string start =
      rightAligned(number, numberWidth) + "  " + columns.text;
  const std::size_t startWidth =
      std::max(numberWidth, number.size()) + 2 + columns.width;
  const std::string mark = event.printed ? "" : " " + printedText(event);
  for (const std::size_t shown : kShownSteps) {
    const std::string rest =
        trimmedRight(traceText(model, event, shown) + mark);
    std::string line = rest.empty() ? trimmedRight(start) : start + rest;
    const std::size_t width =
        rest.empty() ? displayWidth(line) : startWidth + displayWidth(rest);
    if (width <= kViewWidth) {
      return line;
    }
  }
  // Too wide even so: the characters give way, then what the line is
  // about, never the process that wrote it nor its mark. The pattern ends
  // with the process.
  std::string pattern = tracePattern(model, event);
  for (const std::string_view chars : {" {chars}", " {otherChars}"}) {
    for (std::size_t at = pattern.find(chars); at != std::string::npos;
         at = pattern.find(chars, at)) {
      pattern.erase(at, chars.size());
    }
  }
  const std::string who = processText(model, event);
  std::string about = start + fill(pattern, [&](std::string_view name) {
                        return slotValue(model, event, name, 0);
                      });
  about.resize(about.size() - who.size());
  return cutToWidth(trimmedRight(about),
                    kViewWidth - displayWidth(who + mark)) +
         who + mark;
}

void AnnotatedView::write(const Model &model, const Event &event) {
  if (!event.isTrace()) {
    lastStatement = kNone;
    out << rightAligned(std::to_string(event.line), numberWidth) << "  "
        << chartText(model, event) << '\n';
    return;
  }
  if (!options.subscripts && isSubscript(event.member)) {
    return;
  }
  const Statement *statement = model.statementOf(event);
  const std::string indent(numberWidth + 2, ' ');
  const Statement *last = lastStatement < model.statements.size()
                              ? &model.statements[lastStatement]
                              : nullptr;
  // What its statement says, where it is another than the line above's.
  static const StatementNarration kNothingSaid;
  const StatementNarration &said =
      statement != nullptr && event.statement != lastStatement
          ? statementSaid(model, event.statement).said
          : kNothingSaid;
  // A note is the viewer's own sentence, told whole: broken after a colon
  // or a comma where it would pass the view's width, each further line
  // indented two columns more (and cut only where a piece has no room).
  const auto writeNotes = [&](const std::vector<Note> &notes) {
    for (const Note &note : notes) {
      std::istringstream lines(
          brokenLines(indent + " ", note.text, ":,", "", kViewWidth, 2));
      for (std::string line; std::getline(lines, line);) {
        out << cutToWidth(line, kViewWidth) << '\n';
      }
    }
  };
  if (options.statements && statement != nullptr &&
      event.statement != lastStatement && last != nullptr &&
      !said.notes.empty() && placeText(*last) == said.where &&
      last->callers == statement->callers) {
    // The same statement, the library doing something else for it.
    writeNotes(said.notes);
  } else if (options.statements && statement != nullptr &&
             event.statement != lastStatement) {
    out << statementSaid(model, event.statement).line << '\n';
    const Statement *path = lastPath < model.statements.size()
                                ? &model.statements[lastPath]
                                : nullptr;
    if (path == nullptr || path->function != statement->function ||
        path->callers != statement->callers) {
      if (!said.callers.empty()) {
        out << cutToWidth(indent + "  " + said.callers, kViewWidth) << '\n';
      }
      lastPath = event.statement;
    }
    writeNotes(said.notes);
  } else if (options.statements && statement == nullptr &&
             lastStatement != kNone) {
    // Lines below a statement are its own: one without a statement must
    // not seem to be.
    out << indent << noStatementText() << '\n';
  }
  // A line's own notes; that it is destroyed as an exception unwinds is
  // said once for lines alike in a row.
  for (const Note &note : eventNotes(event)) {
    if (note.kind != NoteKind::unwinding || !unwinding ||
        event.statement != lastStatement) {
      out << indent << fill(note.text, [&](std::string_view name) {
        return slotValue(model, event, name);
      }) << '\n';
    }
  }
  unwinding = event.unwinding;
  lastStatement = event.statement;
  out << traceRow(model, event, numberWidth) << '\n';
}

const AnnotatedView::StatementSaid &
AnnotatedView::statementSaid(const Model &model, std::size_t index) {
  if (statementsSaid.size() <= index) {
    statementsSaid.resize(index + 1);
  }
  StatementSaid &statement = statementsSaid[index];
  if (statement.line.empty()) {
    statement.said = narrateStatement(model.statements[index]);
    // A file in a far folder, named by its whole path, gives up its
    // folders, from the outermost, before the statement gives up its text;
    // a name relative to the current folder is short, and kept.
    Statement shown = model.statements[index];
    const auto compose = [&] {
      const StatementNarration said = narrateStatement(shown);
      statement.line.assign(numberWidth + 2, ' ');
      statement.line += said.where;
      if (!said.source.empty()) {
        statement.line += "  " + said.source;
      }
    };
    compose();
    std::string kept = shown.file; // the end of its name still shown
    for (std::size_t slash = kept.find('/', 1);
         kept[0] == '/' && displayWidth(statement.line) > kViewWidth &&
         slash != std::string::npos;
         slash = kept.find('/', 1)) {
      kept.erase(0, slash);
      shown.file = "…" + kept;
      compose();
    }
    statement.line = cutToWidth(statement.line, kViewWidth);
  }
  return statement;
}

void printAnnotated(std::ostream &out, const Model &model,
                    const ViewOptions &options) {
  const std::size_t width =
      std::max<std::size_t>(2, std::to_string(model.events.size()).size());
  AnnotatedView view(out, options, width);
  for (const Event &event : model.events) {
    view.write(model, event);
  }
}

} // namespace viewer
