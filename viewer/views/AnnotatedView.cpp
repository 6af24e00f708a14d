#include "views/AnnotatedView.h"

#include "text/Text.h"
#include "views/Wording.h"

#include <algorithm>

namespace viewer {

namespace {

/// Columns the trace text takes: all but the length constructor's fit.
constexpr std::size_t kTraceColumns = 19;
constexpr std::size_t kGlossColumns = 19;

/// The characters a description shows, fewer each time a line is too wide.
constexpr std::size_t kShownSteps[] = {kCharsShown, 12, 6, 3};

} // namespace

std::string traceRow(const Model &model, const Event &event,
                     std::size_t numberWidth) {
  const std::string start =
      rightAligned(std::to_string(event.line), numberWidth) + "  " +
      padded(utf8TraceText(event.member), kTraceColumns) + "  " +
      padded(glossOf(event.member), kGlossColumns) + "  ";
  std::string line;
  for (const std::size_t shown : kShownSteps) {
    line = start + traceText(model, event, shown) +
           (event.printed ? "" : " " + printedText(event));
    line = trimmedRight(line);
    if (displayWidth(line) <= kViewWidth) {
      return line;
    }
  }
  return cutToWidth(line, kViewWidth);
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
      placeText(*last) == placeText(*statement)) {
    // The same statement, the library doing something else for it.
    out << cutToWidth(indent + "  " + why, kViewWidth) << '\n';
  } else if (options.statements && statement != nullptr &&
             event.statement != lastStatement) {
    std::string line = indent + placeText(*statement);
    if (!statement->text.empty()) {
      line += "  " + showOutput(statement->text);
    }
    out << cutToWidth(line, kViewWidth) << '\n';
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
