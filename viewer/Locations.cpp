#include "Locations.h"

#include "Process.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace viewer {

namespace {

std::string hex(std::uint64_t address) {
  char text[2 + 16 + 1];
  std::snprintf(text, sizeof text, "0x%llx", // NOLINT
                static_cast<unsigned long long>(address));
  return text;
}

/// "file:line" from one line of addr2line's output, or empty if it names
/// no line ("??:0", "??:?", "file:0").
std::string locationIn(std::string line, const std::string &directory) {
  const std::size_t note = line.find(" (discriminator");
  if (note != std::string::npos) {
    line.erase(note);
  }
  const std::size_t colon = line.rfind(':');
  if (colon == std::string::npos || line.compare(0, 2, "??") == 0) {
    return {};
  }
  const std::string number = line.substr(colon + 1);
  if (number.empty() || number == "0" || number == "?") {
    return {};
  }
  const std::string prefix = directory + "/";
  if (line.compare(0, prefix.size(), prefix) == 0) {
    line.erase(0, prefix.size());
  }
  return line;
}

} // namespace

void findLocations(Run &run, const std::string &directory) {
  // The Strings to look up, by the file their constructor's caller is in.
  std::map<std::string, std::vector<Life *>> byModule;
  for (auto &[number, life] : run.strings) {
    const Record &built = run.records[life.builtRecord];
    if (!built.module.empty() && built.address) {
      byModule[built.module].push_back(&life);
    }
  }
  for (const auto &[module, lives] : byModule) {
    std::vector<std::string> command{"addr2line", "-e", module};
    // The return address is the instruction after the call; the one before
    // it belongs to the call's own line.
    std::transform(lives.begin(), lives.end(), std::back_inserter(command),
                   [&run](const Life *life) {
                     return hex(*run.records[life->builtRecord].address - 1);
                   });
    const std::optional<std::string> output = outputOf(command);
    if (!output) {
      continue;
    }
    std::istringstream lines(*output);
    std::string line;
    for (Life *life : lives) {
      if (!std::getline(lines, line)) {
        break;
      }
      life->location = locationIn(line, directory);
    }
  }
}

} // namespace viewer
