// Which of one process's records its trace lines are about, when several
// of its threads print them.
#ifndef TRACED_STRING_VIEWER_THREADORDER_H
#define TRACED_STRING_VIEWER_THREADORDER_H

#include "records/Members.h"

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace viewer {

/// A thread prints the line of each of its records before it writes the
/// next (a record is written, then its line), so a line of the process is
/// about the first record not yet printed of one of its threads. Where
/// several threads could have printed a line, every way the lines may have
/// gone is kept, and a line is given a record only when every way agrees.
/// Records are named by their position among the process's records.
class ThreadOrder {
public:
  /// The process's next record, written by \p thread, numbered \p seq.
  void add(unsigned long long thread, std::size_t position, Member member,
           unsigned long long seq);

  /// The records a line of \p member may be about: the first not yet
  /// printed of a thread, in any way kept; else one passed over before
  /// (a signal handler's line may come before that of the call it
  /// interrupted); else, kept one way only, a thread's later record, whose
  /// thread's lines before it were lost (passesOver).
  struct Candidates {
    std::vector<std::size_t> positions;
    bool passesOver = false;
  };
  Candidates candidates(Member member) const;

  /// Takes a line of \p member as printed by one of the threads: the
  /// record it is about, where that is known.
  std::optional<std::size_t> print(Member member);

  /// Puts into \p into the records known to be printed since last asked,
  /// labelled or not.
  void takeSettled(std::vector<std::size_t> &into);

  /// Ends the run: every record whose line never came, in order, each
  /// with whether one of the ways kept had printed it; then holds none.
  std::vector<std::pair<std::size_t, bool>> takeLeft();

private:
  struct Entry {
    std::size_t position;
    Member member;
    unsigned long long seq;
  };
  /// One way the lines may have gone: how many records of each thread it
  /// has printed, past those that every way has printed (which are let
  /// go), and the latest seq of those it gave a line. The lines to come
  /// were printed after that record was written; a thread that wrote its
  /// next record before it had printed its line by then.
  struct Way {
    std::vector<std::size_t> printed;
    unsigned long long latest = 0;
    bool operator<(const Way &other) const {
      return printed != other.printed ? printed < other.printed
                                      : latest < other.latest;
    }
  };
  /// The most ways kept: beyond it, the last are given up.
  static constexpr std::size_t kMostWays = 256;

  static std::size_t printedIn(const Way &way, std::size_t thread) {
    return thread < way.printed.size() ? way.printed[thread] : 0;
  }
  /// Whether each thread of \p way may still print its next line.
  bool isPossible(const Way &way) const;
  std::vector<std::pair<Way, std::size_t>> nextWays(Member member) const;
  std::optional<std::size_t> passOver(Member member);
  void letGoOfPrinted();

  std::map<unsigned long long, std::size_t> threadIndex;
  unsigned long long lastThread = 0; ///< the thread of the last record added
  std::size_t lastIndex = 0;         ///< and its index
  /// Each thread's records not yet known to be printed, in order.
  std::vector<std::deque<Entry>> threads;
  std::vector<Way> ways{Way{}};
  /// Records passed over by a later line of their thread, by member.
  std::map<Member, std::vector<std::size_t>> passed;
  std::vector<std::size_t> settled;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_THREADORDER_H
