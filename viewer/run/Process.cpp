/*
 * Finds the program, starts it on new streams, relays until it is done, then reports how it ended;
 * a failed search or start returns early with the error.
 */
#include "run/Process.h"

#include "run/Child.h"
#include "run/ProgramSearch.h"
#include "run/Signals.h"

namespace viewer {

Started runProgram(
    const std::vector<std::string> &argv,
    const std::vector<std::pair<std::string, std::string>> &extraEnvironment,
    const OutputHandler &onOutput, Connection connection) {
  const CaughtSignals signals;
  Started started;
  std::string file = findProgram(argv.front(), started.error);
  if (file.empty()) {
    return started;
  }
  // The search can leave ENOENT or EACCES here even when it succeeds.
  started.error = 0;
  Command command(std::move(file), argv, extraEnvironment);
  ProgramStreams streams(connection);
  Child child;
  started.error = child.start(command, streams);
  if (started.error != 0) {
    return started;
  }
  started.ran = true;
  // While the viewer held these open too, the output could not reach its end.
  streams.closeProgramEnds();
  Relay relay(streams, child, onOutput);
  started.interruption = relay.run();
  child.wait(true);
  started.ending = child.ending;
  started.error = child.waitError;
  return started;
}

} // namespace viewer
