/*
 * Streams one JSON object into a script element: the mode flag, the words as name and pattern
 * pairs, then one flat array for each step.
 */
#include "views/PredictData.h"

#include "text/Html.h"
#include "views/Wording.h"

namespace viewer {

void writePredictData(std::ostream &out, const StatementSteps &steps, bool on) {
  out << "<script type=\"application/json\" id=\"predictions\">{\"on\":"
      << (on ? "true" : "false") << ",\n\"words\":{";
  const char *separator = "";
  for (const PageWord &word : predictWords()) {
    out << separator;
    separator = ",";
    writeJsonString(out, word.name);
    out << ':';
    writeJsonString(out, word.pattern);
  }
  out << "},\n\"steps\":[";
  // Cleared again so that no comma precedes the first step, which JSON would reject.
  separator = "";
  for (const StatementStep &step : steps.steps()) {
    out << separator << '[' << step.statement << ',' << step.first << ','
        << step.last;
    for (const std::size_t count : step.counts) {
      out << ',' << count;
    }
    out << ']';
    separator = ",\n";
  }
  out << "]}</script>\n";
}

} // namespace viewer
