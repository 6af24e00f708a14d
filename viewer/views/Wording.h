// What the views say about a run, in English, in one place: the names of
// Strings, what each event does, and the summary line.
#ifndef TRACED_STRING_VIEWER_WORDING_H
#define TRACED_STRING_VIEWER_WORDING_H

#include "model/Model.h"

#include <cstddef>
#include <string>

namespace viewer {

/// How many of a String's characters a description shows at most.
constexpr std::size_t kCharsShown = 24;

/// "#3", or "#?" for a String the records never saw built.
std::string numberName(unsigned long long number);

/// A String's characters as a description shows them: "aaa" in quotes.
std::string charsText(const Chars &chars, std::size_t shown = kCharsShown);

/// What a trace line is about, beside its gloss: `#5 "aaabbb" ← copy of
/// #4`, `#4 "\0\0" [1]`; ` (pid 42)` after it when another process than
/// the first wrote it; why it has no String when several processes could
/// have printed it; empty for another trace line without a record.
std::string traceText(const Model &model, const Event &event,
                      std::size_t shown = kCharsShown);

/// What an event does, in a chart's row: `#5 "aaabbb" copied from #4`; a
/// line of the program's own output is shown as "| text".
std::string chartText(const Model &model, const Event &event,
                      std::size_t shown = kCharsShown);

/// "6× operator[], 3× operator[]const", or empty.
std::string foldedSubscripts(const Event &event);

/// A String's characters over its life: `"" -> "aaabbb"`, with \p arrow.
std::string lifeText(const StringLife &life, const char *arrow);

/// "demo/Demonstration.cpp:16", and " (member of Person)" where the call
/// came through a member the compiler wrote.
std::string placeText(const Statement &statement);

/// What a line the program may never have printed says after its
/// description: " [not printed]", or " [printed? unknown]" where a line
/// left unlabelled may have been its own; empty for a printed line.
std::string printedText(const Event &event);

/// The run in one line: "5 Strings, 34 trace lines (2 not printed)".
std::string countsText(const Model &model);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_WORDING_H
