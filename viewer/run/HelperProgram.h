// Running a helper program (a symbolizer, say) on some input, for its
// output.
#ifndef TRACED_STRING_VIEWER_HELPERPROGRAM_H
#define TRACED_STRING_VIEWER_HELPERPROGRAM_H

#include <optional>
#include <string>
#include <vector>

namespace viewer {

/// Runs a helper program with \p input on its standard input and returns
/// its standard output, or nothing if it could not be started or did not
/// exit with status 0. Its standard error is discarded. Writing and reading
/// take turns, so that neither side waits on a full pipe, however long the
/// input.
std::optional<std::string> outputOf(std::vector<std::string> argv,
                                    const std::string &input);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_HELPERPROGRAM_H
