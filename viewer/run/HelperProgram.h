// Running a helper program (a symbolizer, say) on some input, for its
// output.
#ifndef TRACED_STRING_VIEWER_HELPERPROGRAM_H
#define TRACED_STRING_VIEWER_HELPERPROGRAM_H

#include "run/Waiting.h"

#include <optional>
#include <string>
#include <vector>

namespace viewer {

/// What came of running a helper program.
struct HelperRun {
  /// The errno value that kept it from starting (ENOENT: there is no such
  /// program), or 0.
  int startError = 0;
  /// Whether the viewer got an ending signal (see CaughtSignals), before or
  /// while it ran: it was then not started, or killed.
  bool interrupted = false;
  /// How it ended, when it ran to its end.
  std::optional<Ending> ending;
  /// What it wrote on its standard output.
  std::string output;

  /// Whether it ran to its end and exited with status 0.
  bool succeeded() const {
    return ending && !ending->signalled && ending->code == 0;
  }
};

/// Runs \p argv, found in PATH, with \p input on its standard input, and
/// collects its standard output; its standard error is discarded. The input
/// is written as the output is read, so that neither side waits on a full
/// pipe, however much either holds. While a CaughtSignals lives, an ending
/// signal the viewer gets kills the helper at once, and ends the run.
HelperRun runHelper(std::vector<std::string> argv, const std::string &input);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_HELPERPROGRAM_H
