// Finding the file that runs for a program's name, as a shell finds it.
#ifndef TRACED_STRING_VIEWER_PROGRAMSEARCH_H
#define TRACED_STRING_VIEWER_PROGRAMSEARCH_H

#include <string>

namespace viewer {

/// The file that runs for \p name: a name with a slash is a path; another
/// is looked up in each folder of PATH in turn (an empty entry is the
/// current folder; "/bin:/usr/bin" if PATH is unset), then in the current
/// folder. Empty if there is none, with \p error set: EACCES if a file of
/// that name was found that cannot be run, ENOENT otherwise.
std::string findProgram(const std::string &name, int &error);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_PROGRAMSEARCH_H
