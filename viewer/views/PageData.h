// The run as data for the page's script, in the element
// <script type="application/json" id="run">. This comment is the format's
// one description; the script reads it and only places and steps what it
// says: every sentence and what every mark means are decided here, by the
// viewer's wording (Wording.h), and never in the script.
//
//   {"first": the first line's number,
//    "rowsAtOnce": the most chart rows drawn at once; a longer chart is
//                  drawn as it scrolls, the rows in view at a time,
//    "widest": the widest row text, in terminal columns,
//    "openEnded": whether some String was never destroyed (the chart then
//                 ends with a row for them),
//    "words": {name: pattern}, the page's sentences (Wording's pageWords),
//    "kinds": [kind...], what each kind of line says and draws:
//       {"row": the chart row's pattern, or null for a line folded into
//               the row before it (a subscript),
//        "step": the step panel's pattern, "title": the markers' title,
//        "marks": [[who, class]...], the marks on lifelines, where who is
//                 "self", "other" or "next" (the String the next row
//                 builds) and class a marker's class ("built", ...),
//        "arrows": [[from, to, class, title pattern]...],
//        "alive": 1 where the line leaves its String alive with the
//                 characters it shows, -1 where it destroys it, 0 else,
//        "label": the row text's classes, "band": whether the row has the
//                 grey band of the program's own output},
//    "statements": [[place with "member of", place, source text, the id
//                    of its line in the source panel]...],
//    "lines": [line...], each line of the run as numbers: [kind, self,
//             chars, statement + 1, other, other's chars, offset,
//             subscripts, constant subscripts, pid], zeros at the end left
//             out; chars are indices into "texts" (a line of output's text
//             is its chars), pid is 0 for the first process,
//    "gaps": [[index, number]...], lines whose number is not one more than
//            the line's before,
//    "stringKinds": [kind...], what each kind of String says:
//       {"lifeline": its lifeline's title pattern, "life": its characters'
//        pattern, "notes": its notes in the table, "classes": its
//        lifeline's classes, "never": the title of the mark of a String
//        never destroyed, or ""},
//    "strings": [string...], each String in the order of its number:
//             [number less the one before's, column, first row less the
//             one before's, rows lived, string kind, first characters,
//             last characters, the line index of its constructor + 1 and
//             of its last line + 1 where the rows do not tell them], zeros
//             at the end left out,
//    "texts": [text...]}
//
// Patterns are filled as Wording.h says, with these values: {self},
// {other}, {offset}, {subscripts}, {constSubscripts}, {pid} the line's
// numbers; {chars}, {otherChars} its texts; {line} its number; {place} its
// statement's first entry; {next} the String the next chart row builds;
// for a String, {n}, {first}, {last}, {place} (of its constructor's
// statement), {from}, {to} (its first and last line's numbers) and {span}.
#ifndef TRACED_STRING_VIEWER_PAGEDATA_H
#define TRACED_STRING_VIEWER_PAGEDATA_H

#include "model/Model.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace viewer {

/// The most chart rows the page draws at once: 4000, or the number
/// TRACED_STRING_VIEW_PAGE_ROWS gives.
std::size_t rowsDrawnAtOnce();

/// Writes the data element of \p model's page; \p sourceId names the line
/// of a statement in the source panel.
void writePageData(
    std::ostream &out, const Model &model,
    const std::function<std::string(const Statement &)> &sourceId);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_PAGEDATA_H
