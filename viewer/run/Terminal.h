// What a program's standard streams are connected to: a pseudo-terminal of
// its own, as in a terminal window, or pipes.
#ifndef TRACED_STRING_VIEWER_TERMINAL_H
#define TRACED_STRING_VIEWER_TERMINAL_H

#include <array>
#include <string>

namespace viewer {

/// How a program's standard input, output and error reach the viewer.
enum class Connection {
  /// A pseudo-terminal: the program buffers its output as in a terminal
  /// window, and its standard error keeps its place among the lines.
  terminal,
  /// Two pipes, one for its input and one for its output and error: the
  /// program buffers its output as when it goes to a file.
  pipes,
};

/// The two ends of the program's standard streams. A pseudo-terminal
/// passes bytes unchanged (no "\n" to "\r\n") and echoes nothing.
class ProgramStreams {
public:
  /// Opens what \p wanted names. Where no pseudo-terminal can be had, opens
  /// pipes and says so on standard error, once per process. Throws
  /// std::system_error if not even pipes can be had.
  explicit ProgramStreams(Connection wanted);
  ~ProgramStreams();
  ProgramStreams(const ProgramStreams &) = delete;
  ProgramStreams &operator=(const ProgramStreams &) = delete;

  /// Where the viewer reads the program's output.
  int output() const { return ends[kViewerRead]; }
  /// Where the viewer writes the program's input.
  int input() const { return ends[kViewerWrite]; }

  /// In the child, between fork and exec: makes the program's ends its
  /// standard input, output and error, in a session of its own, whose
  /// controlling terminal the pseudo-terminal is. Only async-signal-safe
  /// calls; false, with errno set, if one failed.
  bool attachInChild() const noexcept;
  /// In the viewer, once the program has started: closes the program's
  /// ends, so that its output ends when the program's last process closes
  /// them.
  void closeProgramEnds();

  /// What passes end of input on, to be written to input() after whatever
  /// is pending: on a terminal in canonical mode the end-of-file character
  /// at the start of a line (\p atLineStart says whether the last byte
  /// written ended a line), and nothing in raw mode. Pipes have nothing to
  /// write: the input end is closed at once.
  std::string endOfInput(bool atLineStart);
  /// Gives the pseudo-terminal the window size of the viewer's standard
  /// output, if that is a terminal; the program's process group then gets
  /// SIGWINCH when it changes.
  void copyWindowSize() const;
  /// Closes the viewer's ends: to the program its terminal hangs up.
  void hangUp();

private:
  static constexpr std::size_t kViewerRead = 0;
  static constexpr std::size_t kViewerWrite = 1;
  static constexpr std::size_t kProgramRead = 2;
  static constexpr std::size_t kProgramWrite = 3;

  void closeEnd(std::size_t which);
  void closeAll();
  /// Makes \p fd non-blocking, or closes every end and throws.
  void setNonBlockingOrThrow(int fd);

  bool isTerminal = false;
  /// On a pseudo-terminal, the viewer's two ends are the master (twice) and
  /// the program's two ends the slave (twice).
  std::array<int, 4> ends = {-1, -1, -1, -1};
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_TERMINAL_H
