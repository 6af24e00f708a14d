// The lifetimes of a run's Strings, as both charts draw them: one event per
// construction, assignment, concatenation, destruction and line of the
// program's output, with the subscript calls that follow an event folded
// into it, and a column for each String that it shares with no String alive
// at the same time.
#ifndef TRACED_STRING_VIEWER_LIFETIMES_H
#define TRACED_STRING_VIEWER_LIFETIMES_H

#include "Run.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace viewer {

struct Event {
  const Row *row = nullptr;
  /// Subscript calls folded into this event: how many of each form.
  std::size_t subscripts = 0;
  std::size_t constSubscripts = 0;
  /// A copy or an assignment whose source then died without being used
  /// again: a move could have taken its buffer instead.
  bool avoidable = false;
};

struct Lifetime {
  unsigned long long number = 0;
  std::size_t column =
      0;                 ///< from 0; shared only with Strings not alive at once
  std::size_t built = 0; ///< index into Lifetimes::events
  std::size_t ended = 0; ///< its destructor's event, or the last event
  bool destroyed = false; ///< false: no destructor was recorded
  std::string firstChars; ///< what it held when built
  std::size_t firstCount = 0;
  std::string lastChars; ///< what it last held, as far as the records tell
  std::size_t lastCount = 0;
  std::string location; ///< where it was built, if known

  /// Destroyed within a few events of being built: a temporary, a working
  /// copy.
  bool shortLived() const { return destroyed && ended - built <= 4; }
};

struct Lifetimes {
  std::vector<Event> events;
  std::map<unsigned long long, Lifetime> strings;
  std::size_t columns = 0; ///< the most Strings alive at once
};

Lifetimes lifetimesOf(const Run &run);

/// What an event does, in a few words ("#5 copied from #4"); a line of the
/// program's output is shown as "| text".
std::string describeEvent(const Run &run, const Event &event);

/// "6× operator[], 3× operator[]const", or empty.
std::string foldedSubscripts(const Event &event);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_LIFETIMES_H
