// The lines of a program's source files that the viewer shows: its
// statements, and the page's source beside the chart.
#ifndef TRACED_STRING_VIEWER_SOURCEFILES_H
#define TRACED_STRING_VIEWER_SOURCEFILES_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace viewer {

/// Reads the lines of source files that a run points at. The debug
/// information, or a saved run, may name any file, so a file is read only
/// if it is plainly a source file: named by an absolute path (a relative
/// one is relative to a compilation folder not known) that resolves, its
/// links followed, to a file named as C or C++ source
/// or a header (.cpp, .h, ...), and, opened without blocking (a FIFO would
/// hold the viewer up for ever), a regular file of at most kLargest bytes. Each
/// file is read through once, keeping where every kStride-th line starts; then
/// only the lines asked for are kept, each read when first asked for (and
/// the file read through again if it changed meanwhile).
class SourceFiles {
public:
  /// The largest source file read, in bytes.
  static constexpr std::size_t kLargest = std::size_t{16} << 20U;

  /// The text of line \p number (from 1) of \p file, without its line
  /// feed; nothing if the file is not read, or has no such line.
  std::optional<std::string> line(const std::string &file, unsigned number);

private:
  /// Lines between two starts kept.
  static constexpr unsigned kStride = 64;

  struct File {
    bool refused = false; ///< not plainly a source file: never read
    bool indexed = false;
    /// What fstat said when it was read through, to see it change.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    unsigned lines = 0;
    /// Where lines 1, 1 + kStride, 1 + 2 kStride, ... start.
    std::vector<std::uint32_t> starts;
    std::map<unsigned, std::string> kept;
  };

  /// Whether \p known was read from the file \p status describes, as it is
  /// now.
  static bool isReadAs(const File &known, const struct stat &status);
  /// Reads \p fd through into \p known; false if it could not, or it is
  /// larger than kLargest.
  static bool readThrough(int fd, const struct stat &status, File &known);
  /// Line \p number of \p fd, which \p known was read from.
  static std::string lineAt(int fd, const File &known, unsigned number);

  std::map<std::string, File> files;
};

/// The text of line \p line of \p file, or nothing if it cannot be read.
using SourceLines = std::function<std::optional<std::string>(
    const std::string &file, unsigned line)>;

/// Reads source files through a SourceFiles of its own.
SourceLines sourceFilesOnDisk();

} // namespace viewer

#endif // TRACED_STRING_VIEWER_SOURCEFILES_H
