// traced-string-view: runs a program that uses String with run records on,
// and shows which String each trace line is about. `--help` tells how.
#include "CompareCommand.h"
#include "Messages.h"
#include "Options.h"
#include "RunReading.h"
#include "ViewCommand.h"
#include "run/Signals.h"
#include "views/Wording.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <variant>
#include <vector>

namespace {

using namespace viewer;

/// Whether \p path names something other than a regular file, where the
/// page would go: a FIFO without a reader would hold the viewer up for
/// ever, a device would never keep it.
bool namesOtherThanAFile(const std::string &path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

} // namespace

int main(int argc, char **argv) try {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto parsed = parseOptions(arguments);
  if (const auto *error = std::get_if<std::string>(&parsed)) {
    say(commandLineMistakeText(*error));
    return kUsageError;
  }
  const auto &options = std::get<Options>(parsed);
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  if (!options.htmlFile.empty() && namesOtherThanAFile(options.htmlFile)) {
    say(cannotWriteText(options.htmlFile, notRegularFileText()));
    return kOwnFailure;
  }
  setProcessSignals();
  const int status =
      options.compare ? compareCommand(options) : viewCommand(options);
  // A failed write to a reader that left (`| head -1`) is told as a shell
  // tells SIGPIPE.
  return !std::cout && outputClosed() ? kSignalled + SIGPIPE : status;
} catch (const std::exception &error) {
  say(error.what());
  return kOwnFailure;
}
