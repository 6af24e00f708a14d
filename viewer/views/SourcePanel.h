// The page's source panel: the program's own source, the statements that
// the run reaches, each whole over the lines it is written on, with a
// little context, each file under its name.
#ifndef TRACED_STRING_VIEWER_SOURCEPANEL_H
#define TRACED_STRING_VIEWER_SOURCEPANEL_H

#include "model/Model.h"
#include "statements/SourceFiles.h"

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace viewer {

class SourcePanel {
public:
  /// Reads the lines of the statements of \p model from the source files.
  explicit SourcePanel(const Model &model,
                       SourceLines lines = sourceFilesOnDisk());

  /// The id of the panel's block of lines that \p statement is on; empty
  /// for one after `main` returned, which is on none.
  std::string idOf(const Statement &statement) const;

  /// Writes the panel; nothing where no statement is known.
  void write(std::ostream &out) const;

private:
  /// Lines of one file shown as one: a statement written over them, or
  /// statements whose lines overlap.
  struct Block {
    unsigned first = 0;
    unsigned last = 0;
    std::vector<std::size_t> statements; ///< indices into Model::statements
  };

  struct File {
    std::string path;          ///< as the debug information names it
    std::string name;          ///< as the page shows it
    std::vector<Block> blocks; ///< in the order of their lines
  };

  const Model &model;
  SourceLines source;
  std::vector<File> files; ///< by first use
  std::map<std::string, std::size_t> fileIndex;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_SOURCEPANEL_H
