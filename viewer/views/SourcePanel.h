// The page's source panel: the program's own source, the lines that the
// run's statements are on with a little context, each file under its name.
#ifndef TRACED_STRING_VIEWER_SOURCEPANEL_H
#define TRACED_STRING_VIEWER_SOURCEPANEL_H

#include "model/Model.h"

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace viewer {

class SourcePanel {
public:
  explicit SourcePanel(const Model &model);

  /// The id of the panel's line that \p statement is on; empty for one
  /// after `main` returned, which is on none.
  std::string idOf(const Statement &statement) const;

  /// Writes the panel; nothing where no statement is known.
  void write(std::ostream &out) const;

private:
  const Model &model;
  std::vector<std::string> files; ///< the source files, by first use
  std::map<std::string, std::size_t> fileIndex;
  /// For each file, its lines that statements are on, and those statements.
  std::vector<std::map<unsigned, std::vector<std::size_t>>> touched;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_SOURCEPANEL_H
