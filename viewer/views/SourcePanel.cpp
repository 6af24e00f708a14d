#include "views/SourcePanel.h"

#include "statements/Statements.h"
#include "text/Html.h"
#include "text/Text.h"

#include <set>

namespace viewer {

namespace {

/// Source lines shown around each line the run touched.
constexpr unsigned kContext = 1;

} // namespace

SourcePanel::SourcePanel(const Model &shown) : model(shown) {
  for (std::size_t k = 0; k < model.statements.size(); ++k) {
    const Statement &statement = model.statements[k];
    if (statement.afterMain) {
      continue; // no line of source
    }
    const auto [found, added] = fileIndex.emplace(statement.path, files.size());
    if (added) {
      files.push_back(statement.path);
      touched.emplace_back();
    }
    touched[found->second][statement.line].push_back(k);
  }
}

std::string SourcePanel::idOf(const Statement &statement) const {
  if (statement.afterMain) {
    return {};
  }
  return "src-" + std::to_string(fileIndex.at(statement.path)) + "-" +
         std::to_string(statement.line);
}

void SourcePanel::write(std::ostream &out) const {
  if (files.empty()) {
    return;
  }
  const SourceLines lines = sourceFilesOnDisk();
  out << "<div class=\"source\">\n";
  for (std::size_t f = 0; f < files.size(); ++f) {
    const auto &rows = touched[f];
    const Statement &first = model.statements[rows.begin()->second.front()];
    out << "<div class=\"name\">" << escaped(first.file) << "</div>\n";
    std::set<unsigned> shown;
    for (const auto &entry : rows) {
      for (unsigned n = entry.first > kContext ? entry.first - kContext : 1;
           n <= entry.first + kContext; ++n) {
        shown.insert(n);
      }
    }
    unsigned previous = 0;
    for (const unsigned n : shown) {
      const std::optional<std::string> text = lines(files[f], n);
      if (!text) {
        continue;
      }
      if (previous != 0 && n > previous + 1) {
        out << "<div class=\"gap\">⋮</div>\n";
      }
      previous = n;
      const auto statements = rows.find(n);
      if (statements == rows.end()) {
        out << "<div class=\"src context\">";
      } else {
        std::string ids;
        for (const std::size_t k : statements->second) {
          ids += (ids.empty() ? "" : " ") + std::to_string(k);
        }
        out << "<div class=\"src\" id=\""
            << idOf(model.statements[statements->second.front()])
            << "\" data-statements=\"" << ids << "\">";
      }
      out << "<span class=\"ln\">" << n << "</span>"
          << escaped(showOutput(*text)) << "</div>\n";
    }
  }
  out << "</div>\n";
}

} // namespace viewer
