#include "statements/Symbolizer.h"

#include "Messages.h"
#include "run/HelperProgram.h"
#include "text/Text.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace viewer {

namespace {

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
Symbolizer::frames(const std::string &module,
                   const std::vector<std::uint64_t> &addresses) {
  if (refused.count(module) != 0) {
    return std::vector<std::vector<SourceFrame>>(addresses.size());
  }
  // A symbolizer would wait on a FIFO for ever, or read a device without
  // end: it is given regular files only.
  struct stat file {};
  const bool found = stat(module.c_str(), &file) == 0;
  if (!found || !S_ISREG(file.st_mode)) {
    const std::string why = found ? "not a regular file" : std::strerror(errno);
    refused.insert(module);
    say("no statements from " + module + ": " + why);
    return std::vector<std::vector<SourceFrame>>(addresses.size());
  }
  std::string input;
  for (const std::uint64_t address : addresses) {
    input += "0x" + hexDigits(address) + "\n";
  }
  // LLVM's symbolizer reads the inlined calls in both compilers' debug
  // information; binutils' addr2line, used where it is missing, misses some
  // of clang's.
  std::vector<std::vector<SourceFrame>> answers;
  if (const HelperRun llvm =
          runHelper({"llvm-symbolizer", "--obj=" + module, "--inlining",
                     "--functions=linkage", "--demangle"},
                    input);
      llvm.succeeded()) {
    answers = parseLlvmSymbolizerOutput(llvm.output);
  } else if (const HelperRun binutils = runHelper(
                 {"addr2line", "-a", "-f", "-i", "-C", "-e", module}, input);
             binutils.succeeded()) {
    answers = parseSymbolizerOutput(binutils.output);
  }
  answers.resize(addresses.size());
  return answers;
}

} // namespace viewer
