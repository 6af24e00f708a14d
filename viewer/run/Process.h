// Running a program as a terminal would, and waiting for it.
#ifndef TRACED_STRING_VIEWER_PROCESS_H
#define TRACED_STRING_VIEWER_PROCESS_H

#include "run/Relay.h"
#include "run/Terminal.h"
#include "run/Waiting.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

/// What came of running a program.
struct Started {
  /// Whether it started; if not, \ref error says why.
  bool ran = false;
  /// How it ended; empty if it did not start, or if waiting for it failed
  /// (\ref error then says why).
  std::optional<Ending> ending;
  int error = 0; ///< an errno value
  /// The signal (SIGINT, SIGTERM, SIGHUP or SIGQUIT) that the viewer got and
  /// passed on to the program, the first if more came; SIGPIPE if the
  /// viewer's standard output closed and the viewer ended the program; 0 if
  /// neither happened.
  int interruption = 0;
};

/// Runs \p argv as a terminal would and waits for it to end.
///
/// The program is found as a shell finds it (see findProgram). A file
/// without "#!" that the system cannot run is run by /bin/sh, as a shell
/// runs a script. The environment is the viewer's with \p extraEnvironment
/// added (replacing variables of the same names).
///
/// The program runs in a session of its own on the connection \p
/// connection names: by default a pseudo-terminal, so that it buffers its
/// output as in a terminal window, with its standard output and error both
/// on it and bytes passed unchanged. \p onOutput is called with each piece
/// of that output as soon as it arrives, until the program has ended and
/// its output is drained. The viewer's standard input is passed on to the
/// program, its end as the end-of-file character; the window size of the
/// viewer's terminal (if its standard output is one) is passed on and kept
/// up to date.
///
/// SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to the viewer meanwhile go to
/// the program's process group, and the function still waits for the
/// program to end; if the viewer's standard output is a pipe whose reader
/// has gone, the program's group gets SIGHUP, as when its terminal closes.
/// Either way \ref Started::interruption says so. If \p onOutput throws,
/// the program's group is killed and waited for, and the exception passed
/// on.
Started runProgram(
    const std::vector<std::string> &argv,
    const std::vector<std::pair<std::string, std::string>> &extraEnvironment,
    const OutputHandler &onOutput,
    Connection connection = Connection::terminal);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_PROCESS_H
