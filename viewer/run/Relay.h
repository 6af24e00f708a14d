// Passing output, input and signals between the viewer and the program it
// runs.
#ifndef TRACED_STRING_VIEWER_RELAY_H
#define TRACED_STRING_VIEWER_RELAY_H

#include "run/Child.h"
#include "run/Terminal.h"

#include <functional>
#include <string>
#include <string_view>

namespace viewer {

/// Receives each piece of a program's output as it arrives, and an empty
/// piece once the output has paused for a tenth of a second.
using OutputHandler = std::function<void(std::string_view)>;

/// Passes the program's output to a handler, the viewer's standard input
/// and window size to the program, and the first ending signal the viewer
/// catches to the program's process group (a second ends the program with
/// SIGKILL, and says so), until the program has ended and
/// its output is drained; says so on standard error when the program
/// stops. Needs a CaughtSignals to live meanwhile.
class Relay {
public:
  Relay(ProgramStreams &programStreams, Child &runningChild,
        const OutputHandler &handler);

  /// Relays until the program has ended and its output is drained. Returns
  /// the signal the viewer got and passed on (the first, if more came),
  /// SIGPIPE if the viewer's standard output closed and the program was
  /// hung up on, or 0.
  int run();

private:
  void takeSignals();
  void lookAtChild();
  void readOutput();
  void readInput();
  void writeInput();
  void endInput();
  void hangUp();

  ProgramStreams &streams;
  Child &child;
  const OutputHandler &onOutput;
  bool outputOpen = true;
  bool inputOpen = true;
  bool watchViewerOutput = false;
  std::string pending; ///< input read, not yet written to the program
  bool atLineStart = true;
  bool quietToTell = false; ///< output came since the last quiet moment
  int interruption = 0;
  int endingSignals = 0; ///< the ending signals passed on or acted on
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RELAY_H
