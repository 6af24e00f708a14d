// Captures what is written to std::cout while a test runs, so that the trace
// lines of String's members can be compared with what they must be.
#ifndef TRACED_STRING_TESTS_TRACECAPTURE_H
#define TRACED_STRING_TESTS_TRACECAPTURE_H

#include "CoutRedirect.h"

#include <sstream>
#include <string>
#include <vector>

class TraceCapture {
public:
  TraceCapture() : redirect(captured.rdbuf()) {}

  /// Returns everything written since the last take, and forgets it.
  std::string takeText() {
    std::string text = captured.str();
    captured.str("");
    return text;
  }

  /// Returns the lines written since the last take, each with its line feed,
  /// and forgets them.
  std::vector<std::string> takeLines() {
    std::vector<std::string> lines;
    std::istringstream text(takeText());
    for (std::string line; std::getline(text, line);) {
      lines.push_back(line + '\n');
    }
    return lines;
  }

private:
  std::ostringstream captured;
  CoutRedirect redirect;
};

#endif // TRACED_STRING_TESTS_TRACECAPTURE_H
