// The program the viewer runs: started with fork and exec in a session of
// its own, on the streams given, and waited for.
#ifndef TRACED_STRING_VIEWER_CHILD_H
#define TRACED_STRING_VIEWER_CHILD_H

#include "run/Terminal.h"
#include "run/Waiting.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace viewer {

/// Everything the child needs to start the program, made before fork so
/// that the child only makes async-signal-safe calls.
struct Command {
  /// Runs \p file, found for argv[0], with \p argv and the viewer's
  /// environment with \p extraEnvironment added (replacing variables of the
  /// same names).
  Command(
      std::string file, const std::vector<std::string> &argv,
      const std::vector<std::pair<std::string, std::string>> &extraEnvironment);

  std::string file;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  /// "/bin/sh FILE ARGS...", for a file the system cannot run by itself.
  std::vector<std::string> shellArguments;
};

/// The running program: a process leading its own process group, killed
/// and waited for if the viewer leaves before it has ended.
class Child {
public:
  Child() = default;
  ~Child();
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  /// Starts \p command with \p streams as its standard streams, in default
  /// signal dispositions; a file without "#!" that the system cannot run
  /// is run by /bin/sh. Returns 0, or the errno value that kept it from
  /// starting. Throws std::system_error if no process can be made.
  int start(Command &command, const ProgramStreams &streams);

  /// Sends \p signal to the program's process group, or to the program
  /// alone if it left its group.
  void signalGroup(int signal) const;
  /// Sends \p signal, then SIGCONT, as shells do: a process of the group
  /// that is stopped gets it too.
  void signalGroupAwake(int signal) const;

  /// Whether it has ended, or waiting for it failed.
  bool done() const { return ending || waitError != 0; }

  /// Notes whether it has ended, waiting for it if \p block. Without \p
  /// block, returns the signal that stopped it if it stopped since the last
  /// look, and 0 otherwise.
  int wait(bool block);

  pid_t pid = -1;
  std::string name; ///< as the command line gave it
  std::optional<Ending> ending;
  int waitError = 0; ///< the errno value of a failed wait
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_CHILD_H
