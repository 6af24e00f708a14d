// A fresh folder for a run's files.
#ifndef TRACED_STRING_VIEWER_TEMPORARYDIRECTORY_H
#define TRACED_STRING_VIEWER_TEMPORARYDIRECTORY_H

#include <string>

namespace viewer {

/// A fresh folder under TMPDIR (or /tmp), removed with everything in it
/// when it goes. Its path is absolute even where TMPDIR is relative, so
/// that a program that changes folder still finds it.
class TemporaryDirectory {
public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory &) = delete;
  TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

  /// Whether it was made; errno says why not.
  bool made() const { return !path.empty(); }
  std::string file(const char *name) const { return path + "/" + name; }

private:
  std::string path;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_TEMPORARYDIRECTORY_H
