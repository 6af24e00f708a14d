// A run's chart rows kept in a temporary file rather than in memory, for
// the comparison of two long runs: appended as the run is read, then read
// back in order as often as the comparison needs, only the rows it is at
// held in memory.
#ifndef TRACED_STRING_VIEWER_EVENTLOG_H
#define TRACED_STRING_VIEWER_EVENTLOG_H

#include "compare/RunRows.h"

#include <cstddef>
#include <deque>
#include <string>

namespace viewer {

class EventLog : public RowEvents {
public:
  /// Throws std::runtime_error, saying why, if no temporary file can be
  /// made.
  EventLog();
  ~EventLog() override;
  EventLog(const EventLog &) = delete;
  EventLog &operator=(const EventLog &) = delete;

  /// Appends the next row's event; every row is appended before the first
  /// is read.
  void append(const Event &event);

  const Event &operator[](std::size_t i) override;
  void release(std::size_t end) override;
  void rewind() override;

private:
  /// Reads the next row's event into `held`; false at the end.
  bool readNext();
  /// Makes at least \p size bytes from `decodeAt` on readable in `buffer`,
  /// as far as the file has them.
  void fill(std::size_t size);

  int fd;
  std::string waiting;      ///< appended bytes not yet in the file
  std::size_t written = 0;  ///< the file's bytes
  std::string buffer;       ///< bytes read from the file
  std::size_t decodeAt = 0; ///< the next byte of `buffer` to decode
  std::size_t fileAt = 0;   ///< the next byte of the file to read
  std::deque<Event> held;   ///< the rows read and not yet released
  std::size_t heldFrom = 0; ///< the index of held.front()
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_EVENTLOG_H
