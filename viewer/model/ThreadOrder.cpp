/*
 * Works out which record each printed line is about when the thread that printed it is unknown.
 * add() queues records per thread; print() extends every way kept by one line, drops contradicted
 * ways unless all are, merges those with equal counts and settles what all the rest have printed.
 * A way's counts run from the front of each deque, so with a single way they are all zero, and the
 * fast paths and passOver() rely on that to take the front as the next record. takeSettled() and
 * takeLeft() hand the results out.
 */
#include "model/ThreadOrder.h"

#include <algorithm>
#include <iterator>

namespace viewer {

void ThreadOrder::add(unsigned long long thread, std::size_t position,
                      Member member, unsigned long long seq) {
  if (threads.empty() || thread != lastThread) {
    // Threads change seldom from one record to the next.
    const auto found = threadIndex.try_emplace(thread, threads.size()).first;
    if (found->second == threads.size()) {
      threads.emplace_back();
    }
    lastThread = thread;
    lastIndex = found->second;
  }
  threads[lastIndex].push_back({position, member, seq});
}

std::vector<std::pair<ThreadOrder::Way, std::size_t>>
ThreadOrder::nextWays(Member member) const {
  std::vector<std::pair<Way, std::size_t>> next;
  for (const Way &way : ways) {
    for (std::size_t thread = 0; thread < threads.size(); ++thread) {
      const std::size_t printed = printedIn(way, thread);
      if (printed < threads[thread].size() &&
          threads[thread][printed].member == member) {
        Way after = way;
        // Threads may appear after a way was made, and missing counts mean 0: a line given to
        // thread 1 turns {} into {0, 1}.
        after.printed.resize(std::max(after.printed.size(), thread + 1), 0);
        ++after.printed[thread];
        after.latest = std::max(after.latest, threads[thread][printed].seq);
        next.emplace_back(std::move(after), threads[thread][printed].position);
      }
    }
  }
  return next;
}

// Changes nothing and tries the same sources in the same order as print(), but without
// isPossible(), so it may list a record that print() rules out.
ThreadOrder::Candidates ThreadOrder::candidates(Member member) const {
  Candidates found;
  if (ways.size() == 1 && threads.size() == 1 && !threads.front().empty() &&
      threads.front().front().member == member) {
    // One thread, and one way: its next record.
    found.positions.push_back(threads.front().front().position);
    return found;
  }
  for (const Way &way : ways) {
    for (std::size_t thread = 0; thread < threads.size(); ++thread) {
      const std::size_t printed = printedIn(way, thread);
      if (printed < threads[thread].size() &&
          threads[thread][printed].member == member) {
        found.positions.push_back(threads[thread][printed].position);
      }
    }
  }
  if (found.positions.empty()) {
    if (const auto early = passed.find(member); early != passed.end()) {
      found.positions = early->second;
    }
  }
  if (found.positions.empty() && ways.size() == 1) {
    for (std::size_t thread = 0; thread < threads.size(); ++thread) {
      const auto &waiting = threads[thread];
      const auto later = std::find_if(
          waiting.begin() +
              static_cast<std::ptrdiff_t>(printedIn(ways.front(), thread)),
          waiting.end(),
          [&](const Entry &entry) { return entry.member == member; });
      if (later != waiting.end()) {
        found.positions.push_back(later->position);
      }
    }
    found.passesOver = true;
  }
  // Several ways may share a thread's next record and list it twice; unique() drops only
  // neighbours, hence the sort.
  if (found.positions.size() > 1) {
    std::sort(found.positions.begin(), found.positions.end());
    found.positions.erase(
        std::unique(found.positions.begin(), found.positions.end()),
        found.positions.end());
  }
  return found;
}

std::optional<std::size_t> ThreadOrder::print(Member member) {
  if (ways.size() == 1 && threads.size() == 1 && !threads.front().empty() &&
      threads.front().front().member == member) {
    // One thread, and one way: its next record, as nextWays() would give
    // it, without the copies.
    const std::size_t position = threads.front().front().position;
    threads.front().pop_front();
    settled.push_back(position);
    return position;
  }
  auto next = nextWays(member);
  if (next.empty()) {
    if (const auto early = passed.find(member);
        early != passed.end() && !early->second.empty()) {
      // Records of one member that were passed over cannot be told apart, so with two or more the
      // line stays unlabelled and they stay in passed.
      if (early->second.size() != 1) {
        return std::nullopt;
      }
      const std::size_t position = early->second.front();
      passed.erase(early);
      settled.push_back(position);
      return position;
    }
    return passOver(member);
  }
  // Ways that a thread contradicts, unless every way does (a line lost).
  const auto impossible =
      std::remove_if(next.begin(), next.end(),
                     [&](const auto &way) { return !isPossible(way.first); });
  // If every way is impossible, remove_if() has moved nothing, so next is still whole and is used
  // as it stands.
  if (impossible != next.begin()) {
    next.erase(impossible, next.end());
  }
  const std::size_t first = next.front().second;
  // Two threads, each waiting with a record of this member, at positions 0 and 1, give {1} and {0,
  // 1}, which disagree. A second such line takes both to {1, 1}, again by different positions:
  // neither line is labelled, but one way remains and both records settle.
  const bool agreed =
      std::all_of(next.begin(), next.end(),
                  [&](const auto &way) { return way.second == first; });
  ways.resize(next.size());
  std::transform(next.begin(), next.end(), ways.begin(),
                 [](auto &way) { return std::move(way.first); });
  // Of ways that printed as much of each thread, the one with the
  // earliest latest seq allows all the others allow.
  std::sort(ways.begin(), ways.end());
  ways.erase(std::unique(ways.begin(), ways.end(),
                         [](const Way &a, const Way &b) {
                           return a.printed == b.printed;
                         }),
             ways.end());
  if (ways.size() > kMostWays) {
    ways.resize(kMostWays);
  }
  letGoOfPrinted();
  return agreed ? std::optional<std::size_t>(first) : std::nullopt;
}

std::optional<std::size_t> ThreadOrder::passOver(Member member) {
  if (ways.size() != 1) {
    return std::nullopt;
  }
  std::optional<std::size_t> only;
  for (std::size_t thread = 0; thread < threads.size(); ++thread) {
    const auto &waiting = threads[thread];
    if (std::any_of(waiting.begin(), waiting.end(), [&](const Entry &entry) {
          return entry.member == member;
        })) {
      if (only) {
        return std::nullopt; // several threads could have
      }
      only = thread;
    }
  }
  if (!only) {
    return std::nullopt;
  }
  // One way kept, so every printed record is let go: the thread's first
  // records are those passed over.
  auto &waiting = threads[*only];
  // The search found the member, so the loop stops before the deque runs out; skipped records go
  // to passed, not settled, since their lines may still come.
  while (waiting.front().member != member) {
    passed[waiting.front().member].push_back(waiting.front().position);
    waiting.pop_front();
  }
  const std::size_t position = waiting.front().position;
  waiting.pop_front();
  settled.push_back(position);
  return position;
}

// Ways that printed 2 and 3 of a thread's records let go of 2 and keep counts of 0 and 1.
void ThreadOrder::letGoOfPrinted() {
  for (std::size_t thread = 0; thread < threads.size(); ++thread) {
    std::size_t least = printedIn(ways.front(), thread);
    for (const Way &way : ways) {
      least = std::min(least, printedIn(way, thread));
    }
    for (std::size_t i = 0; i < least; ++i) {
      settled.push_back(threads[thread].front().position);
      threads[thread].pop_front();
    }
    if (least > 0) {
      for (Way &way : ways) {
        way.printed[thread] -= least;
      }
    }
  }
}

// If the waiting record is followed by one with seq 4 and the way gave a line to seq 5, the
// waiting line must already have been printed, so the way is out.
bool ThreadOrder::isPossible(const Way &way) const {
  for (std::size_t thread = 0; thread < threads.size(); ++thread) {
    const std::size_t next = printedIn(way, thread) + 1;
    if (next < threads[thread].size() &&
        threads[thread][next].seq < way.latest) {
      return false;
    }
  }
  return true;
}

void ThreadOrder::takeSettled(std::vector<std::size_t> &into) {
  into.clear();
  into.swap(settled);
}

// Empties the deques but keeps them, because threadIndex and lastIndex still refer to them;
// settled is left for takeSettled().
std::vector<std::pair<std::size_t, bool>> ThreadOrder::takeLeft() {
  std::vector<std::pair<std::size_t, bool>> left;
  for (std::size_t thread = 0; thread < threads.size(); ++thread) {
    for (std::size_t i = 0; i < threads[thread].size(); ++i) {
      // With ways that printed 1 and 0 of a thread, its record 0 may be printed and its record 1
      // is not.
      const bool perhaps =
          std::any_of(ways.begin(), ways.end(), [&](const Way &way) {
            return printedIn(way, thread) > i;
          });
      left.emplace_back(threads[thread][i].position, perhaps);
    }
    threads[thread].clear();
  }
  for (const auto &entry : passed) {
    std::transform(
        entry.second.begin(), entry.second.end(), std::back_inserter(left),
        [](std::size_t position) { return std::make_pair(position, false); });
  }
  passed.clear();
  ways.assign(1, Way{});
  std::sort(left.begin(), left.end());
  return left;
}

} // namespace viewer
