/*
 * Turns addresses in a module into source frames by asking an outside tool. symbolize writes the
 * addresses one to a line, converse starts the tool and carries both sides of the exchange over
 * two pipes, and one of two parsers reads the answer, as each tool has its own layout. Both
 * parsers leave the location line to setPlace and drop a frame that has neither a function name
 * nor a line. Answers are matched to addresses by position alone, so an address without known
 * frames must still yield an empty entry.
 */
#include "Symbolizer.h"

#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace viewer {

namespace {

/// Closes a descriptor once, when asked or when it goes.
class Descriptor {
public:
  explicit Descriptor(int descriptor = -1) : fd(descriptor) {}
  ~Descriptor() { close(); }
  // A copy would close the same number twice, the second time perhaps after the system had given
  // it to another file.
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd; }
  void close() {
    if (fd >= 0) {
      ::close(fd);
      // -1 means that nothing is held, so a later close(), or the destructor after an early one,
      // does nothing.
      fd = -1;
    }
  }

private:
  int fd;
};

/// Runs \p argv with \p input on its standard input and returns its
/// standard output; nothing if it cannot be run. Its standard error is
/// discarded. Writing and reading take turns, so that neither side waits
/// on a full pipe, however long the input.
std::optional<std::string> converse(std::vector<std::string> argv,
                                    const std::string &input) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the original pipe ends out of the started program. If it inherited the
  // writing end of its own input, it would never see that input end.
  if (pipe2(in, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  Descriptor inRead(in[0]);
  Descriptor inWrite(in[1]);
  if (pipe2(out, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  Descriptor outRead(out[0]);
  Descriptor outWrite(out[1]);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_adddup2(&actions, inRead.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  // posix_spawnp takes writable char pointers ended by a null one, hence the extra element and
  // argv taken by value. The pointers hold only while argv is left unchanged.
  std::vector<char *> pointers(argv.size() + 1, nullptr);
  std::transform(argv.begin(), argv.end(), pointers.begin(),
                 [](std::string &argument) { return argument.data(); });
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, pointers.front(), &actions, nullptr,
                                 pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop the child's ends: while it held outWrite, read would never report the
  // end of the output, which the loop below waits for.
  inRead.close();
  outWrite.close();
  if (error != 0) {
    return std::nullopt;
  }

  std::string output;
  std::size_t written = 0;
  char buffer[65536];
  while (outRead.get() >= 0) {
    pollfd fds[2] = {{outRead.get(), POLLIN, 0}, {inWrite.get(), POLLOUT, 0}};
    const nfds_t count = inWrite.get() >= 0 ? 2 : 1;
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (count == 2 && fds[1].revents != 0) {
      const ssize_t n =
          write(inWrite.get(), input.data() + written, input.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      }
      // With empty input, written equals the size on the first turn, so the pipe closes at once.
      if ((n < 0 && errno != EINTR && errno != EAGAIN) ||
          written == input.size()) {
        inWrite.close(); // end of input: addr2line answers the rest
      }
    }
    // A hang-up may come without POLLIN, so any event leads to a read; a result of 0 then closes
    // outRead, which ends the loop.
    if (fds[0].revents != 0) {
      const ssize_t n = read(outRead.get(), buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        outRead.close();
      }
    }
  }
  inWrite.close();
  int status = 0;
  // Reaps the child so that no zombie stays. Its exit status is not looked at: what it printed is
  // returned even if it failed.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return output;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

/// "file:line", "file:line (discriminator 2)", "??:0" or "??:?"; with
/// \p column, "file:line:column".
void setPlace(SourceFrame &frame, std::string_view location,
              bool column = false) {
  const std::size_t note = location.find(" (discriminator");
  location = location.substr(0, note);
  if (column) {
    location = location.substr(0, location.rfind(':'));
  }
  // The last colon splits name from number, so colons within the path stay in the file name. With
  // column set, "a.cpp:12:7" has lost its ":7" by now and gives a.cpp and 12.
  const std::size_t colon = location.rfind(':');
  if (colon == std::string_view::npos || startsWith(location, "??")) {
    return;
  }
  unsigned line = 0;
  for (const char c : location.substr(colon + 1)) {
    if (c < '0' || c > '9') {
      return;
    }
    line = line * 10 + static_cast<unsigned>(c - '0');
  }
  if (line == 0) {
    return;
  }
  frame.file = std::string(location.substr(0, colon));
  frame.line = line;
}

} // namespace

std::vector<std::vector<SourceFrame>>
parseSymbolizerOutput(std::string_view output) {
  std::vector<std::vector<SourceFrame>> answers;
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    lines.push_back(output.substr(0, end));
    output.remove_prefix(end == std::string_view::npos ? output.size()
                                                       : end + 1);
  }
  for (std::size_t i = 0; i < lines.size();) {
    if (!startsWith(lines[i], "0x")) {
      ++i; // not an answer's first line: nothing to go by
      continue;
    }
    std::vector<SourceFrame> frames;
    for (++i; i < lines.size() && !startsWith(lines[i], "0x"); i += 2) {
      SourceFrame frame;
      if (lines[i] != "??") {
        frame.function = std::string(lines[i]);
      }
      if (i + 1 < lines.size()) {
        setPlace(frame, lines[i + 1]);
      }
      if (!frame.function.empty() || frame.line != 0) {
        frames.push_back(std::move(frame));
      }
    }
    answers.push_back(std::move(frames));
  }
  return answers;
}

std::vector<std::vector<SourceFrame>>
parseLlvmSymbolizerOutput(std::string_view output) {
  // Starts with one open answer; a blank line closes it and opens the next, so there is one too
  // many at the end. The lines f, a.c:3:1 and a blank one leave two entries, of which the empty
  // second is removed.
  std::vector<std::vector<SourceFrame>> answers(1);
  std::vector<std::string_view> pair;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    const std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size()
                                                       : end + 1);
    if (line.empty()) {
      answers.emplace_back(); // the end of one address's answer
      continue;
    }
    pair.push_back(line);
    if (pair.size() == 2) {
      SourceFrame frame;
      if (pair[0] != "??") {
        frame.function = std::string(pair[0]);
      }
      setPlace(frame, pair[1], true);
      if (!frame.function.empty() || frame.line != 0) {
        answers.back().push_back(std::move(frame));
      }
      pair.clear();
    }
  }
  answers.pop_back(); // after the last blank line
  return answers;
}

std::vector<std::vector<SourceFrame>>
symbolize(const std::string &module,
          const std::vector<std::uint64_t> &addresses) {
  std::string input;
  for (const std::uint64_t address : addresses) {
    input += "0x" + hexDigits(address) + "\n";
  }
  // LLVM's symbolizer reads the inlined calls in both compilers' debug
  // information; binutils' addr2line, used where it is missing, misses some
  // of clang's.
  std::vector<std::vector<SourceFrame>> answers;
  // addr2line is tried only when llvm-symbolizer could not be started; an empty or partial answer
  // from the latter is kept.
  if (const auto llvm =
          converse({"llvm-symbolizer", "--obj=" + module, "--inlining",
                    "--functions=linkage", "--demangle"},
                   input)) {
    answers = parseLlvmSymbolizerOutput(*llvm);
  } else if (const auto binutils = converse(
                 {"addr2line", "-a", "-f", "-i", "-C", "-e", module}, input)) {
    // The -a option prints the address before its frames, which is the 0x line this parser splits
    // on.
    answers = parseSymbolizerOutput(*binutils);
  }
  // The caller gets one entry for each address even if no tool ran or the output broke off: the
  // rest are empty.
  answers.resize(addresses.size());
  return answers;
}

} // namespace viewer
