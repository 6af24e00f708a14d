// The command line of traced-string-view.
#ifndef TRACED_STRING_VIEWER_OPTIONS_H
#define TRACED_STRING_VIEWER_OPTIONS_H

#include <string>
#include <variant>
#include <vector>

namespace viewer {

struct Options {
  bool help = false;
  bool subscripts = true;
  bool locations = true;
  bool chart = false;
  std::string htmlFile;             ///< empty: no page
  bool predict = false;             ///< the page opens in predict mode
  std::string savedStdout;          ///< a saved run's standard output ...
  std::string savedRecords;         ///< ... and its records
  std::vector<std::string> program; ///< PROGRAM and its arguments
  /// --compare: two runs side by side, the two programs in program, or
  /// two saved runs, the second's files here.
  bool compare = false;
  std::string secondStdout;
  std::string secondRecords;
};

/// The options, or the one-line reason the command line is wrong.
std::variant<Options, std::string>
parseOptions(const std::vector<std::string> &arguments);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_OPTIONS_H
