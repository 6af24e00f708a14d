/*
 * Asks the kernel for module paths through /proc: one function scans the process's own memory map
 * for the line whose range holds an address, the other reads the link to the running executable.
 * Either gives an empty string on failure.
 */
#include "records/ModuleFiles.h"

#if defined(__GLIBC__)

#include <algorithm>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace traced_string::records {

namespace {

/// The whole of the file at \p path, read into the heap; empty if it
/// cannot be read.
std::string wholeFile(const char *path) {
  std::string content;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return content;
  }
  // Files in /proc do not tell their size beforehand, so the string grows piece by piece until
  // read gives 0 or fails.
  constexpr std::size_t kPiece = 4096;
  for (;;) {
    const std::size_t had = content.size();
    content.resize(had + kPiece);
    const ssize_t n = read(fd, content.data() + had, kPiece);
    content.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n <= 0) {
      break;
    }
  }
  close(fd);
  return content;
}

} // namespace

std::string fileMappedAt(std::uintptr_t address) {
  const std::string maps = wholeFile("/proc/self/maps");
  std::string_view rest = maps;
  while (!rest.empty()) {
    // Without a final newline find gives npos, which min cuts to what is left.
    const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, lineEnd);
    rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
    // "START-END PERMS OFFSET DEV INODE   PATH": only the path holds a '/'.
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    const char *first = line.data();
    const char *last = line.data() + line.size();
    const auto [dash, startError] = std::from_chars(first, last, start, 16);
    if (startError != std::errc() || dash == last || *dash != '-' ||
        std::from_chars(dash + 1, last, end, 16).ec != std::errc()) {
      continue;
    }
    const std::size_t path = line.find('/');
    // The end is exclusive: in 1000-2000, address 0x1fff matches and 0x2000 does not.
    if (start <= address && address < end && path != std::string_view::npos) {
      return std::string(line.substr(path));
    }
  }
  return {};
}

std::string mainProgramFile() {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink writes no terminator, so its count alone sets the length.
  buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return buffer;
}

} // namespace traced_string::records

#endif
