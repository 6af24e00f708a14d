/*
 * Turns a program's name into a path by trying the folders of PATH in order, where the first
 * regular file that may be executed wins.
 */
#include "run/ProgramSearch.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace {

bool isRegularFile(const std::string &path) {
  struct stat file {};
  return stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

} // namespace

std::string findProgram(const std::string &name, int &error) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  error = ENOENT;
  if (name.empty()) {
    return {};
  }
  const char *variable = std::getenv("PATH"); // NOLINT(concurrency-mt-unsafe)
  const std::string path = variable != nullptr ? variable : "/bin:/usr/bin";
  // The bound includes path.size() so that an empty last entry counts: "/bin:" has size 5, and the
  // second pass, at start 5, tries the current folder.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    const std::string folder = path.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (isRegularFile(candidate)) {
      if (access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
      // Kept through the remaining folders, so a failed search reports EACCES rather than ENOENT.
      error = EACCES; // unless one comes later that can run
    }
    start = end + 1;
  }
  if (isRegularFile(name)) {
    return "./" + name;
  }
  return {};
}

} // namespace viewer
