/*
 * Groups a model's statements into blocks of source lines, file by file, and writes them as HTML.
 * The constructor does all the grouping, first collecting one span of lines for each statement,
 * then sorting and merging the spans of each file. After that nothing changes: idOf looks a
 * statement up in the finished blocks, and write prints them with context lines and gap marks.
 * Both build a block's id from the file's index and the block's first line, so the two must stay
 * in step.
 */
#include "views/SourcePanel.h"

#include "statements/Statements.h"
#include "text/Html.h"
#include "text/Text.h"

#include <algorithm>
#include <set>
#include <utility>

namespace viewer {

namespace {

/// Source lines shown around each block.
constexpr unsigned kContext = 1;

} // namespace

SourcePanel::SourcePanel(const Model &shown, SourceLines lines)
    : model(shown), source(std::move(lines)) {
  // Each statement's lines, by file.
  std::vector<std::vector<Block>> spans;
  for (std::size_t k = 0; k < model.statements.size(); ++k) {
    const Statement &statement = model.statements[k];
    if (statement.afterMain) {
      continue; // no line of source
    }
    // emplace leaves an existing entry alone, so the index files.size() is taken only on a path's
    // first use; files and spans then grow together and share that index.
    const auto [found, added] = fileIndex.emplace(statement.path, files.size());
    if (added) {
      files.push_back({statement.path, statement.file, {}});
      spans.emplace_back();
    }
    const auto [first, last] =
        statementLines(source, statement.path, statement.line);
    spans[found->second].push_back({first, last, {k}});
  }
  // Spans that overlap are one block.
  for (std::size_t f = 0; f < files.size(); ++f) {
    std::vector<Block> &span = spans[f];
    std::sort(span.begin(), span.end(),
              [](const Block &a, const Block &b) { return a.first < b.first; });
    for (Block &next : span) {
      std::vector<Block> &blocks = files[f].blocks;
      if (!blocks.empty() && next.first <= blocks.back().last) {
        blocks.back().last = std::max(blocks.back().last, next.last);
        blocks.back().statements.push_back(next.statements.front());
      } else {
        blocks.push_back(std::move(next));
      }
    }
  }
}

std::string SourcePanel::idOf(const Statement &statement) const {
  // Tested before the lookup, since at() throws for a path that only such statements have.
  if (statement.afterMain) {
    return {};
  }
  const std::size_t f = fileIndex.at(statement.path);
  const std::vector<Block> &blocks = files[f].blocks;
  const auto block =
      std::find_if(blocks.begin(), blocks.end(), [&](const Block &b) {
        return b.first <= statement.line && statement.line <= b.last;
      });
  if (block == blocks.end()) {
    return {};
  }
  return "src-" + std::to_string(f) + "-" + std::to_string(block->first);
}

void SourcePanel::write(std::ostream &out) const {
  if (files.empty()) {
    return;
  }
  out << "<div class=\"source\">\n";
  for (std::size_t f = 0; f < files.size(); ++f) {
    const File &file = files[f];
    out << "<div class=\"name\">" << escaped(file.name) << "</div>\n";
    std::set<unsigned> shown;
    for (const Block &block : file.blocks) {
      for (unsigned n = block.first > kContext ? block.first - kContext : 1;
           n <= block.last + kContext; ++n) {
        shown.insert(n);
      }
    }
    // Each block's first line opens it, its last closes it; a line of
    // context stands alone.
    auto block = file.blocks.begin();
    unsigned previous = 0;
    for (const unsigned n : shown) {
      const std::optional<std::string> text = source(file.path, n);
      if (!text) {
        continue;
      }
      while (block != file.blocks.end() && block->last < n) {
        ++block;
      }
      const bool inBlock = block != file.blocks.end() && block->first <= n;
      if (previous != 0 && n > previous + 1) {
        out << "<div class=\"gap\">⋮</div>\n";
      }
      previous = n;
      if (!inBlock) {
        out << "<div class=\"src context\">";
      } else if (n == block->first) {
        std::string ids;
        for (const std::size_t k : block->statements) {
          ids += (ids.empty() ? "" : " ") + std::to_string(k);
        }
        out << "<div class=\"src\" id=\"src-" << f << "-" << block->first
            << "\" data-statements=\"" << ids << "\">";
      }
      out << "<div class=\"line\"><span class=\"ln\">" << n << "</span>"
          << escaped(showOutput(*text)) << "</div>";
      if (!inBlock || n == block->last) {
        out << "</div>";
      }
      out << '\n';
    }
  }
  out << "</div>\n";
}

} // namespace viewer
