#include "compare/Comparison.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace viewer {

namespace {

/// The most lines of a source file that are compared with another's.
constexpr unsigned kMostLines = 100000;

/// Gives equal strings equal numbers, to align sequences of them.
class Keys {
public:
  /// The number of \p text, the same each time it is asked for.
  std::uint64_t of(const std::string &text) {
    return ids.emplace(text, ids.size()).first->second;
  }

private:
  std::unordered_map<std::string, std::uint64_t> ids;
};

/// How the source file of a statement of the first run maps to one of the
/// second's.
struct FileMatch {
  std::string second;         ///< the second run's file
  bool identical = false;     ///< the same file: every line maps to itself
  std::vector<unsigned> line; ///< otherwise, as matchLines() gives it
};

std::vector<std::string> linesOf(const SourceLines &lines,
                                 const std::string &path) {
  std::vector<std::string> text;
  for (unsigned n = 1; n <= kMostLines; ++n) {
    std::optional<std::string> line = lines(path, n);
    if (!line) {
      break;
    }
    text.push_back(std::move(*line));
  }
  return text;
}

std::set<std::string> pathsOf(const Model &model) {
  std::set<std::string> paths;
  for (const Statement &statement : model.statements) {
    paths.insert(statement.path);
  }
  return paths;
}

/// Pairs each source file of the first run with one of the second's: the
/// same file, or else the one that has the most lines in common with it,
/// at least half of the shorter file's.
std::map<std::string, FileMatch>
matchFiles(const Model &first, const Model &second, const SourceLines &lines) {
  std::map<std::string, FileMatch> matches;
  std::set<std::string> secondOnly = pathsOf(second);
  std::vector<std::string> firstOnly;
  for (const std::string &path : pathsOf(first)) {
    if (secondOnly.erase(path) > 0) {
      matches[path] = {path, true, {}};
    } else {
      firstOnly.push_back(path);
    }
  }
  std::map<std::string, std::vector<std::string>> secondText;
  for (const std::string &path : secondOnly) {
    secondText[path] = linesOf(lines, path);
  }
  for (const std::string &path : firstOnly) {
    const std::vector<std::string> text = linesOf(lines, path);
    std::size_t best = 0;
    for (const auto &candidate : secondText) {
      std::vector<unsigned> line = matchLines(text, candidate.second);
      const auto common = static_cast<std::size_t>(
          std::count_if(line.begin(), line.end(),
                        [](unsigned number) { return number != 0; }));
      const std::size_t shorter =
          std::min(text.size(), candidate.second.size());
      if (common > best && 2 * common >= shorter) {
        best = common;
        matches[path] = {candidate.first, false, std::move(line)};
      }
    }
    if (best > 0) {
      secondText.erase(matches[path].second);
    }
  }
  return matches;
}

/// A stretch of one run's rows under one statement, or of its output.
struct RunBlock {
  std::uint64_t key = 0;
  std::size_t statement = kNone;
  bool output = false;
  std::size_t first = 0; ///< its first row
  std::size_t count = 0;
};

/// The key of a statement: its file and line as the second run names them,
/// where the first run's line is in the second's file.
using StatementKey = std::function<std::string(const Statement &)>;

std::vector<RunBlock> blocksOf(const ComparedRun &run, const StatementKey &key,
                               Keys &keys) {
  // The key of each statement, found once.
  std::vector<std::optional<std::uint64_t>> statementKeys(
      run.model.statements.size());
  const auto keyOf = [&](const RowStretch &stretch) {
    if (stretch.output) {
      return keys.of("\1");
    }
    if (stretch.statement == kNone) {
      return keys.of("\2");
    }
    std::optional<std::uint64_t> &known = statementKeys[stretch.statement];
    if (!known) {
      known = keys.of(key(run.model.statements[stretch.statement]));
    }
    return *known;
  };
  std::vector<RunBlock> blocks;
  for (const RowStretch &stretch : run.rows.stretches()) {
    const std::uint64_t id = keyOf(stretch);
    // Each line of the program's own output is a block of its own, so that
    // the same line is matched wherever the trace lines around it differ.
    if (blocks.empty() || blocks.back().key != id || stretch.output) {
      blocks.push_back(
          {id, stretch.statement, stretch.output, stretch.first, 0});
    }
    blocks.back().count += stretch.count;
  }
  return blocks;
}

bool builds(Member member) { return formatOf(member).self == Role::built; }

/// Which String of the second run each String of the first is: those built
/// by common rows, until one of them is destroyed by a row of its run
/// alone (then the other may go on as another String of the first run: a
/// copy that one build makes and the other elides).
class SameStrings {
public:
  /// Whether \p a of the first run and \p b of the second are the same
  /// event: of the same kind and member, on Strings that hold the same
  /// characters and are the same, or are not paired with any other; for
  /// lines of the program's own output, the same text.
  bool alike(const Event &a, const Event &b) const {
    if (a.isTrace() != b.isTrace()) {
      return false;
    }
    if (!a.isTrace()) {
      return a.text == b.text;
    }
    if (a.member != b.member || a.hasRecord() != b.hasRecord() ||
        a.processUnknown != b.processUnknown) {
      return false;
    }
    if (!a.hasRecord()) {
      return true;
    }
    return a.after == b.after && a.subscripts == b.subscripts &&
           a.constSubscripts == b.constSubscripts &&
           (a.other == 0) == (b.other == 0) &&
           (a.other == a.self) == (b.other == b.self) &&
           a.otherChars == b.otherChars && same(a.self, b.self) &&
           (a.other == 0 || same(a.other, b.other));
  }

  /// The Strings that a common row \p row builds, the first run's and the
  /// second's; nothing for another row.
  static std::optional<std::pair<unsigned long long, unsigned long long>>
  // cppcheck-suppress constParameter ; a row is read from the file as asked
  builtBy(const CompareRow &row, RowEvents &first, RowEvents &second) {
    if (row.side != Side::both) {
      return std::nullopt;
    }
    const Event &a = first[row.first];
    const Event &b = second[row.second];
    if (!a.isTrace() || !a.hasRecord() || !builds(a.member)) {
      return std::nullopt;
    }
    return std::make_pair(a.self, b.self);
  }

  /// Pairs String \p a of the first run with \p b of the second.
  void pair(unsigned long long a, unsigned long long b) {
    firstToSecond[a] = b;
    secondToFirst[b] = a;
  }

  /// Forgets the pair of String \p a of the first run, if it has one.
  void forget(unsigned long long a) {
    if (const auto found = firstToSecond.find(a);
        found != firstToSecond.end()) {
      secondToFirst.erase(found->second);
      firstToSecond.erase(found);
    }
  }

  /// Takes in an aligned row: a String built by a common row is the same
  /// in both runs until one of them destroys it.
  void follow(const CompareRow &row, RowEvents &first, RowEvents &second) {
    const Event *a = row.side == Side::second ? nullptr : &first[row.first];
    const Event *b = row.side == Side::first ? nullptr : &second[row.second];
    if (const auto built = builtBy(row, first, second)) {
      pair(built->first, built->second);
      return;
    }
    if (a != nullptr && b != nullptr) {
      if (a->isTrace() && a->member == Member::destructor) {
        forget(a->self); // gone from both runs
      }
      return;
    }
    const Event &event = a != nullptr ? *a : *b;
    if (!event.isTrace() || event.member != Member::destructor) {
      return;
    }
    if (a != nullptr) {
      forget(a->self);
    } else if (const auto found = secondToFirst.find(b->self);
               found != secondToFirst.end()) {
      forget(found->second);
    }
  }

private:
  bool same(unsigned long long a, unsigned long long b) const {
    const auto pairedA = firstToSecond.find(a);
    if (pairedA != firstToSecond.end()) {
      return pairedA->second == b;
    }
    return secondToFirst.count(b) == 0;
  }

  std::unordered_map<unsigned long long, unsigned long long> firstToSecond;
  std::unordered_map<unsigned long long, unsigned long long> secondToFirst;
};

CompareBlock oneSide(const RunBlock &block, Side side) {
  CompareBlock shown;
  shown.side = side;
  shown.output = block.output;
  (side == Side::first ? shown.firstStatement : shown.secondStatement) =
      block.statement;
  for (std::size_t event = block.first; event < block.first + block.count;
       ++event) {
    CompareRow row;
    row.side = side;
    (side == Side::first ? row.first : row.second) = event;
    shown.rows.push_back(row);
  }
  return shown;
}

/// Finds the destructions of a String that the other run destroys at
/// another statement, block by block as the rows are aligned: the Strings
/// of the two runs are the same where their constructions are common rows.
class Elsewhere {
public:
  /// Takes in the rows of block \p block.
  void take(std::size_t block, const std::vector<CompareRow> &rows,
            RowEvents &first, RowEvents &second) {
    for (std::size_t j = 0; j < rows.size(); ++j) {
      const CompareRow &row = rows[j];
      const Event *a = row.side == Side::second ? nullptr : &first[row.first];
      const Event *b = row.side == Side::first ? nullptr : &second[row.second];
      if (a != nullptr && b != nullptr && a->isTrace() && builds(a->member)) {
        sameString[a->self] = b->self;
      } else if (a != nullptr && a->isTrace() &&
                 a->member == Member::destructor) {
        firstOnly[a->self] = {block, j};
      } else if (b != nullptr && b->isTrace() &&
                 b->member == Member::destructor) {
        secondOnly[b->self] = {block, j};
      }
    }
  }

  /// Marks them in \p comparison, every block taken.
  void mark(Comparison &comparison) const {
    const auto mark = [&comparison](const Place &place) {
      comparison.blocks[place.first].rows[place.second].elsewhere = true;
    };
    for (const auto &entry : firstOnly) {
      const auto same = sameString.find(entry.first);
      if (same == sameString.end() || same->second == 0) {
        continue;
      }
      if (const auto other = secondOnly.find(same->second);
          other != secondOnly.end()) {
        mark(entry.second);
        mark(other->second);
      }
    }
  }

private:
  /// A row by its block and its place in it.
  using Place = std::pair<std::size_t, std::size_t>;
  std::unordered_map<unsigned long long, unsigned long long> sameString;
  std::map<unsigned long long, Place> firstOnly;
  std::unordered_map<unsigned long long, Place> secondOnly;
};

/// Each member's trace lines in \p rows, as the run's counts.
void countMembers(const RunRows &rows, std::size_t run,
                  Comparison &comparison) {
  for (const auto &[member, count] : rows.counts()) {
    comparison.counts[member][run] = count;
  }
}

/// The key of a statement of the second run: its file, line and class.
std::string secondKey(const std::string &path, unsigned line,
                      const std::string &memberOf) {
  return "s\t" + path + "\t" + std::to_string(line) + "\t" + memberOf;
}

/// The blocks of the two runs, each keyed by its statement: a statement
/// of the first run by the line of the second's file it matches, if any.
struct RunsBlocks {
  std::vector<RunBlock> first;
  std::vector<RunBlock> second;
};

RunsBlocks blocksOfBoth(const ComparedRun &first, const ComparedRun &second,
                        const SourceLines &lines) {
  const std::map<std::string, FileMatch> files =
      matchFiles(first.model, second.model, lines);
  const StatementKey firstKey = [&](const Statement &statement) {
    const auto match = files.find(statement.path);
    if (match != files.end()) {
      const FileMatch &file = match->second;
      const unsigned line =
          file.identical ? statement.line
          : statement.line >= 1 && statement.line <= file.line.size()
              ? file.line[statement.line - 1]
              : 0;
      if (line != 0) {
        return secondKey(file.second, line, statement.memberOf);
      }
    }
    return "f\t" + statement.path + "\t" + std::to_string(statement.line) +
           "\t" + statement.memberOf;
  };
  Keys keys;
  RunsBlocks blocks;
  blocks.first = blocksOf(first, firstKey, keys);
  blocks.second = blocksOf(
      second,
      [](const Statement &statement) {
        return secondKey(statement.path, statement.line, statement.memberOf);
      },
      keys);
  return blocks;
}

std::vector<std::uint64_t> keysOf(const std::vector<RunBlock> &blocks) {
  std::vector<std::uint64_t> ids(blocks.size());
  std::transform(blocks.begin(), blocks.end(), ids.begin(),
                 [](const RunBlock &block) { return block.key; });
  return ids;
}

/// The events of the two runs compared.
struct Runs {
  RowEvents &first;
  RowEvents &second;
};

/// The rows of two common blocks, their events aligned by what \p known
/// says of their Strings.
std::vector<CompareRow> alignedRows(const Runs &runs, const RunBlock &blockA,
                                    const RunBlock &blockB,
                                    const SameStrings &known) {
  const std::vector<AlignedPair> aligned =
      align(blockA.count, blockB.count, [&](std::size_t i, std::size_t j) {
        return known.alike(runs.first[blockA.first + i],
                           runs.second[blockB.first + j]);
      });
  std::vector<CompareRow> rows(aligned.size());
  std::transform(
      aligned.begin(), aligned.end(), rows.begin(),
      [&](const AlignedPair &row) {
        return CompareRow{
            row.side,
            row.side == Side::second ? kNone : blockA.first + row.first,
            row.side == Side::first ? kNone : blockB.first + row.second, false};
      });
  return rows;
}

/// The block of a statement common to both runs. Its events are aligned
/// twice: the second time knowing which Strings the block's own common
/// constructions pair, so that a later line about one of them is matched
/// with its counterpart's.
CompareBlock commonBlock(const Runs &runs, const RunBlock &blockA,
                         const RunBlock &blockB, SameStrings &strings) {
  CompareBlock block;
  block.output = blockA.output;
  block.firstStatement = blockA.statement;
  block.secondStatement = blockB.statement;
  std::vector<unsigned long long> learnt;
  block.rows = alignedRows(runs, blockA, blockB, strings);
  for (const CompareRow &row : block.rows) {
    if (const auto built = SameStrings::builtBy(row, runs.first, runs.second)) {
      strings.pair(built->first, built->second);
      learnt.push_back(built->first);
    }
  }
  // Where every row is common, knowing more cannot match more.
  const bool allCommon =
      std::all_of(block.rows.begin(), block.rows.end(),
                  [](const CompareRow &row) { return row.side == Side::both; });
  if (!learnt.empty() && !allCommon) {
    block.rows = alignedRows(runs, blockA, blockB, strings);
    for (const unsigned long long string : learnt) {
      strings.forget(string);
    }
  }
  return block;
}

/// Takes each block of the comparison once its rows are aligned.
using TakeBlock = std::function<void(CompareBlock)>;

/// The blocks of two runs that share statements, in the order of \p steps,
/// the alignment of their blocks, each given to \p take; the Strings each
/// pair of common rows shows are followed from block to block.
void alignBlocks(const Runs &runs, const RunsBlocks &blocks,
                 const std::vector<AlignedPair> &steps, const TakeBlock &take) {
  SameStrings strings;
  for (const AlignedPair &step : steps) {
    CompareBlock block =
        step.side == Side::both
            ? commonBlock(runs, blocks.first[step.first],
                          blocks.second[step.second], strings)
            : oneSide(step.side == Side::first ? blocks.first[step.first]
                                               : blocks.second[step.second],
                      step.side);
    for (const CompareRow &row : block.rows) {
      strings.follow(row, runs.first, runs.second);
    }
    take(std::move(block));
  }
}

} // namespace

bool Comparison::same() const {
  return std::all_of(blocks.begin(), blocks.end(),
                     [](const CompareBlock &block) {
                       return block.side == Side::both &&
                              std::all_of(block.rows.begin(), block.rows.end(),
                                          [](const CompareRow &row) {
                                            return row.side == Side::both;
                                          });
                     });
}

std::vector<unsigned> matchLines(const std::vector<std::string> &first,
                                 const std::vector<std::string> &second) {
  Keys keys;
  const auto numbered = [&keys](const std::vector<std::string> &lines) {
    std::vector<std::uint64_t> ids(lines.size());
    std::transform(lines.begin(), lines.end(), ids.begin(),
                   [&keys](const std::string &line) { return keys.of(line); });
    return ids;
  };
  const std::vector<std::uint64_t> a = numbered(first);
  const std::vector<std::uint64_t> b = numbered(second);
  std::vector<unsigned> line(first.size(), 0);
  // A stretch of changed lines, as many in each file, is paired line by
  // line: a statement edited in place is still the same statement.
  std::vector<std::size_t> removed;
  std::vector<std::size_t> added;
  const auto pairChanged = [&] {
    if (removed.size() == added.size()) {
      for (std::size_t i = 0; i < removed.size(); ++i) {
        line[removed[i]] = static_cast<unsigned>(added[i] + 1);
      }
    }
    removed.clear();
    added.clear();
  };
  for (const AlignedPair &step : align(a, b)) {
    if (step.side == Side::both) {
      pairChanged();
      line[step.first] = static_cast<unsigned>(step.second + 1);
    } else {
      (step.side == Side::first ? removed : added)
          .push_back(step.side == Side::first ? step.first : step.second);
    }
  }
  pairChanged();
  return line;
}

Comparison compareRuns(const ComparedRun &first, const ComparedRun &second,
                       const SourceLines &lines) {
  const RunsBlocks blocks = blocksOfBoth(first, second, lines);
  const std::vector<RunBlock> &a = blocks.first;
  const std::vector<RunBlock> &b = blocks.second;
  const std::vector<AlignedPair> steps = align(keysOf(a), keysOf(b));
  Comparison comparison;
  const auto placed = [](const RunBlock &block) {
    return block.statement != kNone;
  };
  const bool firstPlaced = std::any_of(a.begin(), a.end(), placed);
  const bool secondPlaced = std::any_of(b.begin(), b.end(), placed);
  comparison.statements = firstPlaced || secondPlaced;
  comparison.shareNoStatement =
      firstPlaced && secondPlaced &&
      std::none_of(steps.begin(), steps.end(), [&](const AlignedPair &step) {
        return step.side == Side::both && placed(a[step.first]);
      });
  const Runs runs{first.events, second.events};
  Elsewhere elsewhere;
  const TakeBlock take = [&](CompareBlock block) {
    elsewhere.take(comparison.blocks.size(), block.rows, runs.first,
                   runs.second);
    comparison.blocks.push_back(std::move(block));
  };
  if (comparison.shareNoStatement) {
    for (const RunBlock &block : a) {
      take(oneSide(block, Side::first));
    }
    for (const RunBlock &block : b) {
      take(oneSide(block, Side::second));
    }
  } else {
    alignBlocks(runs, blocks, steps, take);
  }
  elsewhere.mark(comparison);
  countMembers(first.rows, 0, comparison);
  countMembers(second.rows, 1, comparison);
  comparison.outputSame = first.rows.output() == second.rows.output();
  return comparison;
}

} // namespace viewer
