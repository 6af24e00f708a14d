// The statement in the program's own code behind each trace line: of the
// frames on a record's call stack (inlined ones included), the innermost
// that is neither in a system header, nor a member of String, nor a member
// the compiler wrote (the copy of a struct, say).
#ifndef TRACED_STRING_VIEWER_STATEMENTS_H
#define TRACED_STRING_VIEWER_STATEMENTS_H

#include "Model.h"
#include "Symbolizer.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

/// The text of line \p line of \p file, or nothing if it cannot be read.
using SourceLines = std::function<std::optional<std::string>(
    const std::string &file, unsigned line)>;

/// Reads source files from disk, each once.
SourceLines sourceFilesOnDisk();

/// The statement behind a call, from its frames, innermost first, or
/// nothing if no frame is in the program's own code. \p directory is the
/// current folder, which file names are given relative to.
std::optional<Statement> statementOf(const std::vector<SourceFrame> &frames,
                                     const std::string &directory,
                                     const SourceLines &source);

/// Finds the statement of every trace line of \p model whose record has a
/// call stack. Without debug information, or without addr2line, there are
/// none; that is never an error.
void placeStatements(Model &model, const std::string &directory);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_STATEMENTS_H
