#include "statements/SourceFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace viewer {

namespace {

/// Whether \p file is named as C or C++ source or a header.
bool hasSourceName(const std::string &file) {
  static const char *const kExtensions[] = {
      "c",   "cc",  "cp",  "cpp", "cxx", "c++", "C",
      "h",   "hh",  "hp",  "hpp", "hxx", "h++", "H",
      "inl", "ipp", "tcc", "tpp", "txx", "ixx", "cppm"};
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || file.find('/', dot) != std::string::npos) {
    return false;
  }
  const std::string extension = file.substr(dot + 1);
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char *known) { return extension == known; });
}

/// \p path with every link and "." or ".." in it resolved; empty if it
/// cannot be.
std::string resolvedPath(const std::string &path) {
  std::error_code error;
  std::string resolved = std::filesystem::canonical(path, error).string();
  return error ? std::string() : resolved;
}

/// A file opened for reading, closed when it goes.
class OpenFile {
public:
  /// Opens \p path without blocking, without its becoming the viewer's
  /// terminal and without following a link (it was resolved: a link now
  /// was put there since); fd() is -1 if it cannot be.
  explicit OpenFile(const std::string &path)
      : descriptor(
            open(path.c_str(), // NOLINT(*-vararg)
                 O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW)) {}
  ~OpenFile() {
    if (descriptor >= 0) {
      close(descriptor);
    }
  }
  OpenFile(const OpenFile &) = delete;
  OpenFile &operator=(const OpenFile &) = delete;

  int fd() const { return descriptor; }

private:
  int descriptor;
};

/// Calls \p take with each piece of \p fd from \p offset on, until its end
/// or until \p take returns false; false if a read failed.
template <typename Take> bool readFrom(int fd, off_t offset, Take take) {
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = pread(fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return got == 0;
    }
    if (!take(std::string_view(buffer.data(), static_cast<std::size_t>(got)),
              offset)) {
      return true;
    }
    offset += got;
  }
}

} // namespace

std::optional<std::string> SourceFiles::line(const std::string &file,
                                             unsigned number) {
  File &known = files[file];
  if (const auto kept = known.kept.find(number); kept != known.kept.end()) {
    return kept->second;
  }
  if (known.refused || number == 0) {
    return std::nullopt;
  }
  // A relative path is relative to the folder the file was compiled in,
  // which the symbolizer joins to it wherever the debug information gives
  // it: one left relative names a folder not known, and a file of that
  // name below the viewer's folder may be any other. A link named as
  // source may lead to any file, so every check is of the file it
  // resolves to.
  const std::string resolved =
      file.rfind('/', 0) == 0 ? resolvedPath(file) : std::string();
  known.refused = resolved.empty() || !hasSourceName(resolved);
  if (known.refused) {
    return std::nullopt;
  }
  const OpenFile source(resolved);
  struct stat status {};
  if (source.fd() < 0 || fstat(source.fd(), &status) != 0 ||
      !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > kLargest ||
      (!isReadAs(known, status) && !readThrough(source.fd(), status, known))) {
    known.refused = true;
    return std::nullopt;
  }
  if (number > known.lines) {
    return std::nullopt;
  }
  std::string text = lineAt(source.fd(), known, number);
  known.kept.emplace(number, text);
  return text;
}

bool SourceFiles::isReadAs(const File &known, const struct stat &status) {
  return known.indexed && known.device == status.st_dev &&
         known.inode == status.st_ino && known.size == status.st_size &&
         known.modified.tv_sec == status.st_mtim.tv_sec &&
         known.modified.tv_nsec == status.st_mtim.tv_nsec;
}

bool SourceFiles::readThrough(int fd, const struct stat &status, File &known) {
  File fresh;
  fresh.starts.push_back(0);
  bool lineOpen = false;
  std::uint64_t read = 0;
  // A file that says it is small may hold more (one under /proc, say): it
  // is refused once it passes kLargest.
  const bool whole = readFrom(fd, 0, [&](std::string_view piece, off_t offset) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      lineOpen = piece[i] != '\n';
      if (!lineOpen && ++fresh.lines % kStride == 0) {
        fresh.starts.push_back(static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(offset) + i + 1));
      }
    }
    read += piece.size();
    return read <= kLargest;
  });
  if (!whole || read > kLargest) {
    return false;
  }
  fresh.lines += lineOpen ? 1 : 0;
  fresh.indexed = true;
  fresh.device = status.st_dev;
  fresh.inode = status.st_ino;
  fresh.size = status.st_size;
  fresh.modified = status.st_mtim;
  known = std::move(fresh);
  return true;
}

std::string SourceFiles::lineAt(int fd, const File &known, unsigned number) {
  // From the start kept before it, pass the line feeds of the lines
  // between, then take the line.
  unsigned toPass = (number - 1) % kStride;
  std::string text;
  readFrom(fd, known.starts[(number - 1) / kStride],
           [&](std::string_view piece, off_t) {
             while (toPass > 0) {
               const std::size_t feed = piece.find('\n');
               if (feed == std::string_view::npos) {
                 return true; // on to the next piece
               }
               piece.remove_prefix(feed + 1);
               --toPass;
             }
             const std::size_t feed = piece.find('\n');
             text.append(piece.substr(0, feed));
             return feed == std::string_view::npos;
           });
  return text;
}

SourceLines sourceFilesOnDisk() {
  auto files = std::make_shared<SourceFiles>();
  return [files](const std::string &file, unsigned line) {
    return files->line(file, line);
  };
}

} // namespace viewer
