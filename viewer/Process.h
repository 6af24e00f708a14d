// Starting programs and waiting for them.
#ifndef TRACED_STRING_VIEWER_PROCESS_H
#define TRACED_STRING_VIEWER_PROCESS_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

/// How a program ended.
struct Ending {
  bool signalled = false;
  int code = 0; ///< the exit status, or the signal's number

  /// The status a shell reports: the exit status, or 128 + the signal.
  int shellStatus() const { return signalled ? 128 + code : code; }
  /// "exit status 0", "killed by signal 6 (Aborted)".
  std::string describe() const;
};

/// Runs \p argv (the program is looked up in PATH as a shell does) with its
/// standard output written to the file \p stdoutPath and the environment
/// variables \p extraEnvironment added; standard input and error stay the
/// viewer's. Interrupt and quit signals reach the program, not the viewer,
/// while it runs. Returns how it ended, or the error that kept it from
/// starting.
struct Started {
  std::optional<Ending> ending;
  int error = 0;
};
Started runProgram(
    const std::vector<std::string> &argv, const std::string &stdoutPath,
    const std::vector<std::pair<std::string, std::string>> &extraEnvironment);

/// Runs a helper program and returns its standard output, or nothing if it
/// could not be started or did not exit with status 0. Its standard error
/// is discarded.
std::optional<std::string> outputOf(const std::vector<std::string> &argv);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_PROCESS_H
