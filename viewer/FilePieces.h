// Reading a file a piece at a time: a saved run, or the records a running
// program appends, read again for what it has gained since. A failure to
// read is kept and told, never taken for the file's end.
#ifndef TRACED_STRING_VIEWER_FILEPIECES_H
#define TRACED_STRING_VIEWER_FILEPIECES_H

#include <string>
#include <string_view>
#include <vector>

namespace viewer {

class FilePieces {
public:
  /// Reads \p path, which need not exist yet when \p mayAppear.
  FilePieces(std::string path, bool mayAppear);
  ~FilePieces();
  FilePieces(const FilePieces &) = delete;
  FilePieces &operator=(const FilePieces &) = delete;

  /// Opens the file; false, with error() set, if it cannot be read (a
  /// folder cannot, nor anything but a regular file). A file that may appear
  /// and does not exist yet is not an error: it is opened by next() once it
  /// does.
  bool open();
  /// The next piece of the file, at most 64 KiB; empty at its end for now,
  /// or after a failure to read.
  std::string_view next();
  /// The errno of the first failure to open or read (kNotRegular for a
  /// file that is not a regular one), or 0.
  int error() const { return failure; }
  /// What error() says, as a user reads it.
  std::string problem() const;
  static constexpr int kNotRegular = -1;
  const std::string &name() const { return path; }

private:
  std::string path;
  bool mayAppear;
  int fd = -1;
  int failure = 0;
  std::vector<char> buffer;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_FILEPIECES_H
