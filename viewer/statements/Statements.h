// The statement in the program's own code behind each trace line: of the
// frames on a record's call stack (inlined ones included), the innermost
// that is neither in a system header, nor a member of String, nor a member
// the compiler wrote (the copy of a struct, say).
#ifndef TRACED_STRING_VIEWER_STATEMENTS_H
#define TRACED_STRING_VIEWER_STATEMENTS_H

#include "model/Model.h"
#include "statements/DwarfFrames.h"
#include "statements/SourceFiles.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace viewer {

/// The statement behind a call of \p member, from its frames, innermost
/// first, or nothing if no frame is in the program's own code. \p
/// directory is the current folder, which file names are given relative
/// to.
std::optional<Statement> statementOf(const std::vector<SourceFrame> &frames,
                                     Member member,
                                     const std::string &directory,
                                     const SourceLines &source);

/// The lines a statement on \p line of \p file is written over: the line
/// itself, or, where its parentheses and brackets are left open or close
/// what lines before it opened, the lines up to where they balance (12
/// at most each way).
std::pair<unsigned, unsigned> statementLines(const SourceLines &source,
                                             const std::string &file,
                                             unsigned line);

/// Finds the statement of each record from its call stack and the debug
/// information of the modules it names, looking each address up once.
/// Without debug information, or without a symbolizer, there are none;
/// that is never an error.
class DebugInfoStatements : public StatementFinder {
public:
  /// \p directory is the current folder, which file names are given
  /// relative to.
  explicit DebugInfoStatements(std::string directory);

  void prepare(const Model &model, std::size_t first) override;
  const Statement *place(const Model &model, std::size_t record) override;
  bool calledByOwnCode(const Model &model, std::size_t record) override;

private:
  /// A module's file and an address in it, from a record's stack.
  using Place = std::pair<const std::string *, std::uint64_t>;
  /// \p record's frames, innermost first.
  static std::vector<Place> framesOf(const Model &model, const Record &record);
  /// A record's call as its stack gives it: process, module ids and
  /// addresses, which repeat from call to call.
  using Call = std::vector<std::uint64_t>;
  struct CallHash {
    std::size_t operator()(const Call &call) const;
  };
  /// Sets \p call to \p record's call; it is reused, to spare allocations.
  static void callOf(const Record &record, Call &call);
  /// Whether the class \p element, whose objects a vector copied where it
  /// asked whether it may move them, has a move constructor, as the debug
  /// information of a module of \p record's stack declares it: a move
  /// constructor that is not noexcept.
  bool movesDeclared(const Model &model, const Record &record,
                     const std::string &element);
  /// The statement of \p record's frames, looked up afresh.
  std::optional<Statement> lookUp(const Model &model, const Record &record);
  /// Whether \p record, in none of the program's own code, was made after
  /// `main` returned: it is in no call of `main` but starts where the
  /// calls of `main` of its process start. Notes those that are in one.
  bool afterMain(const Record &record, const std::vector<SourceFrame> &chain);

  std::string directory;
  SourceLines source;
  DwarfFrames symbolizer;
  /// Each module's addresses and their frames, innermost first.
  std::map<std::string, std::map<std::uint64_t, std::vector<SourceFrame>>>
      frames;
  /// The calls whose addresses have been looked up, and the statement of
  /// each once a record of it was placed.
  std::unordered_set<Call, CallHash> prepared;
  std::unordered_map<Call, std::optional<Statement>, CallHash> placed;
  /// Records from before stacks existed, by their constructor's caller.
  std::map<std::pair<std::string, std::uint64_t>, std::optional<Statement>>
      placedByCaller;
  Call call; ///< the call being looked up
  /// For each process that has run `main`, the outermost frame of a call
  /// made from it: where the C library started the program, which its
  /// exit after `main` returned shares.
  std::map<std::uint64_t, Frame> programStart;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_STATEMENTS_H
