// Whether the viewer runs under Windows Subsystem for Linux, where a page
// is opened in Windows' own browser rather than with xdg-open.
#ifndef TRACED_STRING_VIEWER_WSL_H
#define TRACED_STRING_VIEWER_WSL_H

#include <string>

namespace viewer {

/// Whether \p release, the kernel's release as
/// /proc/sys/kernel/osrelease gives it, is that of WSL's kernel
/// ("5.15.153.1-microsoft-standard-WSL2").
bool isWslRelease(const std::string &release);

/// Whether this system's kernel is WSL's.
bool underWsl();

} // namespace viewer

#endif // TRACED_STRING_VIEWER_WSL_H
