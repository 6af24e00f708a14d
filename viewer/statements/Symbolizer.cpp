#include "statements/Symbolizer.h"

#include "Messages.h"
#include "run/HelperProgram.h"
#include "text/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>

namespace viewer {

namespace {

/// The lines of \p output, without their line feeds.
std::vector<std::string_view> linesOf(std::string_view output) {
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    lines.push_back(output.substr(0, end));
    output.remove_prefix(end == std::string_view::npos ? output.size()
                                                       : end + 1);
  }
  return lines;
}

/// The address "0x1234" names; nothing if \p line is not one.
std::optional<std::uint64_t> addressIn(std::string_view line) {
  if (!startsWith(line, "0x") || line.size() == 2) {
    return std::nullopt;
  }
  std::uint64_t address = 0;
  const char *end = line.data() + line.size();
  const auto [stop, error] = std::from_chars(line.data() + 2, end, address, 16);
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return address;
}

/// Adds to \p frames the frame of \p function ("??" if unknown) at \p
/// location: "file:line", "file:line (discriminator 2)", "??:0" or "??:?";
/// with \p column, "file:line:column". A frame of which nothing is known is
/// left out.
void addFrame(std::vector<SourceFrame> &frames, std::string_view function,
              std::string_view location, bool column) {
  SourceFrame frame;
  if (function != "??") {
    frame.function = std::string(function);
  }
  location = location.substr(0, location.find(" (discriminator"));
  if (column) {
    location = location.substr(0, location.rfind(':'));
  }
  const std::size_t colon = location.rfind(':');
  unsigned line = 0;
  const std::string_view digits = colon == std::string_view::npos
                                      ? std::string_view()
                                      : location.substr(colon + 1);
  const char *end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, line);
  if (!startsWith(location, "??") && !digits.empty() && error == std::errc() &&
      stop == end && line != 0) {
    frame.file = std::string(location.substr(0, colon));
    frame.line = line;
  }
  if (!frame.function.empty() || frame.line != 0) {
    frames.push_back(std::move(frame));
  }
}

/// Whether \p answers are for \p addresses, one each, in order.
bool answerEach(const std::vector<SymbolizerAnswer> &answers,
                const std::vector<std::uint64_t> &addresses) {
  return answers.size() == addresses.size() &&
         std::equal(answers.begin(), answers.end(), addresses.begin(),
                    [](const SymbolizerAnswer &answer, std::uint64_t address) {
                      return answer.address == address;
                    });
}

} // namespace

std::vector<SymbolizerAnswer> parseAddr2lineOutput(std::string_view output) {
  const std::vector<std::string_view> lines = linesOf(output);
  std::vector<SymbolizerAnswer> answers;
  for (std::size_t i = 0; i < lines.size();) {
    SymbolizerAnswer answer{addressIn(lines[i]), {}};
    // A function's name never starts with "0x": the next address does.
    for (++i; i < lines.size() && !startsWith(lines[i], "0x"); i += 2) {
      addFrame(answer.frames, lines[i],
               i + 1 < lines.size() ? lines[i + 1] : std::string_view(), false);
    }
    answers.push_back(std::move(answer));
  }
  return answers;
}

std::vector<SymbolizerAnswer>
parseLlvmSymbolizerOutput(std::string_view output) {
  std::vector<SymbolizerAnswer> answers;
  bool inAnswer = false;
  std::optional<std::string_view> function;
  for (const std::string_view line : linesOf(output)) {
    if (line.empty()) {
      inAnswer = false; // the end of one address's answer
      function.reset();
    } else if (!inAnswer) {
      answers.push_back({addressIn(line), {}});
      inAnswer = true;
    } else if (!function) {
      function = line;
    } else {
      addFrame(answers.back().frames, *function, line, true);
      function.reset();
    }
  }
  return answers;
}

void Symbolizer::refuse(const std::string &module, const std::string &why) {
  refused.insert(module);
  say("no statements from " + module + ": " + why);
}

std::vector<std::vector<SourceFrame>>
Symbolizer::frames(const std::string &module,
                   const std::vector<std::uint64_t> &addresses) {
  std::vector<std::vector<SourceFrame>> frames(addresses.size());
  if (noneCanRun || refused.count(module) != 0) {
    return frames;
  }
  // A symbolizer would wait on a FIFO for ever, or read a device without
  // end: it is given regular files only.
  struct stat file {};
  const bool found = stat(module.c_str(), &file) == 0;
  if (!found || !S_ISREG(file.st_mode)) {
    refuse(module, found ? "not a regular file" : std::strerror(errno));
    return frames;
  }
  std::string input;
  for (const std::uint64_t address : addresses) {
    input += "0x" + hexDigits(address) + "\n";
  }
  // LLVM's symbolizer reads the inlined calls in both compilers' debug
  // information; binutils' addr2line, used where it is missing, misses some
  // of clang's.
  const struct {
    const char *name;
    std::vector<std::string> argv;
    std::vector<SymbolizerAnswer> (*parse)(std::string_view);
  } symbolizers[] = {
      {"llvm-symbolizer",
       {"llvm-symbolizer", "--obj=" + module, "--print-address", "--inlining",
        "--functions=linkage", "--demangle"},
       parseLlvmSymbolizerOutput},
      {"addr2line",
       {"addr2line", "-a", "-f", "-i", "-C", "-e", module},
       parseAddr2lineOutput},
  };
  std::string failure; // of the last symbolizer that could be run
  for (const auto &symbolizer : symbolizers) {
    const HelperRun run = runHelper(symbolizer.argv, input);
    if (run.interrupted) {
      return frames; // the viewer is ending
    }
    if (run.startError == ENOENT) {
      continue;
    }
    if (!run.succeeded()) {
      failure =
          std::string(symbolizer.name) + ": " +
          (run.ending ? run.ending->describe() : std::strerror(run.startError));
      continue;
    }
    std::vector<SymbolizerAnswer> answers = symbolizer.parse(run.output);
    if (!answerEach(answers, addresses)) {
      refuse(module, std::string(symbolizer.name) +
                         " did not answer for each address asked, in order");
      return frames;
    }
    std::transform(
        answers.begin(), answers.end(), frames.begin(),
        [](SymbolizerAnswer &answer) { return std::move(answer.frames); });
    return frames;
  }
  if (failure.empty()) {
    noneCanRun = true;
    say("no statements: neither llvm-symbolizer nor addr2line can be run "
        "(install LLVM or binutils)");
  } else {
    refuse(module, failure);
  }
  return frames;
}

} // namespace viewer
