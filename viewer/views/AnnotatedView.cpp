#include "views/AnnotatedView.h"

#include "text/Text.h"
#include "views/Wording.h"

#include <algorithm>
#include <array>
#include <iterator>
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
  // Too wide even so: what the line is about gives way, never its mark.
  const std::string about =
      start + traceText(model, event, kShownSteps[std::size(kShownSteps) - 1]);
  return cutToWidth(trimmedRight(about), kViewWidth - displayWidth(mark)) +
         mark;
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
  const std::string why =
      statement != nullptr ? libraryText(*statement) : std::string();
  if (options.statements && statement != nullptr &&
      event.statement != lastStatement && last != nullptr && !why.empty() &&
      placeText(*last) == placeText(*statement) &&
      last->callers == statement->callers) {
    // The same statement, the library doing something else for it.
    out << cutToWidth(indent + "  " + why, kViewWidth) << '\n';
  } else if (options.statements && statement != nullptr &&
             event.statement != lastStatement) {
    out << statementLine(model, event.statement) << '\n';
    const Statement *path = lastPath < model.statements.size()
                                ? &model.statements[lastPath]
                                : nullptr;
    if (path == nullptr || path->function != statement->function ||
        path->callers != statement->callers) {
      if (!statement->callers.empty()) {
        out << cutToWidth(indent + "  " + callersText(*statement), kViewWidth)
            << '\n';
      }
      lastPath = event.statement;
    }
    if (!why.empty()) {
      out << cutToWidth(indent + "  " + why, kViewWidth) << '\n';
    }
  } else if (options.statements && statement == nullptr &&
             lastStatement != kNone) {
    // Lines below a statement are its own: one without a statement must
    // not seem to be.
    out << indent << "(no statement of the program's own code)\n";
  }
  if (event.unwinding && (!unwinding || event.statement != lastStatement)) {
    out << indent << unwindingText() << '\n';
  }
  unwinding = event.unwinding;
  lastStatement = event.statement;
  out << traceRow(model, event, numberWidth) << '\n';
}

const std::string &AnnotatedView::statementLine(const Model &model,
                                                std::size_t index) {
  if (statementLines.size() <= index) {
    statementLines.resize(index + 1);
  }
  std::string &line = statementLines[index];
  if (line.empty()) {
    // A file in a far folder, named by its whole path, gives up its
    // folders, from the outermost, before the statement gives up its text;
    // a name relative to the current folder is short, and kept.
    Statement shown = model.statements[index];
    const std::string text =
        shown.text.empty() ? "" : "  " + showOutput(shown.text);
    const auto compose = [&] {
      line.assign(numberWidth + 2, ' ');
      line += placeText(shown);
      line += text;
    };
    compose();
    std::string kept = shown.file; // the end of its name still shown
    for (std::size_t slash = kept.find('/', 1);
         kept[0] == '/' && displayWidth(line) > kViewWidth &&
         slash != std::string::npos;
         slash = kept.find('/', 1)) {
      kept.erase(0, slash);
      shown.file = "…" + kept;
      compose();
    }
    line = cutToWidth(line, kViewWidth);
  }
  return line;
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
