/*
 * Makes a uniquely named folder and removes it on destruction; an empty path marks failure and
 * leaves nothing to remove.
 */
#include "run/TemporaryDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace viewer {

TemporaryDirectory::TemporaryDirectory() {
  const char *base = std::getenv("TMPDIR"); // NOLINT(concurrency-mt-unsafe)
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(
      base != nullptr && *base != '\0' ? base : "/tmp", error);
  if (error) {
    errno = error.value();
    return;
  }
  std::string pattern = (folder / "traced-string-view.XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name only once it has succeeded.
  if (mkdtemp(pattern.data()) != nullptr) {
    path = pattern;
  }
}

TemporaryDirectory::~TemporaryDirectory() {
  if (!path.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

} // namespace viewer
