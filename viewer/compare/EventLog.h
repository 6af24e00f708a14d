// A run's chart rows kept in a temporary file rather than in memory, for
// the comparison of two long runs: appended as the run is read, then read
// back in any order, as often as the comparison needs, only the file's
// stretch around the rows it is at held in memory.
#ifndef TRACED_STRING_VIEWER_EVENTLOG_H
#define TRACED_STRING_VIEWER_EVENTLOG_H

#include "compare/RunRows.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace viewer {

class EventLog : public RowEvents {
public:
  /// Throws std::runtime_error, saying why, if no temporary file can be
  /// made.
  EventLog();
  ~EventLog() override;
  EventLog(const EventLog &) = delete;
  EventLog &operator=(const EventLog &) = delete;

  /// Appends the next row's event.
  void append(const Event &event);

  /// Throws std::out_of_range for a row never appended.
  const Event &operator[](std::size_t i) override;

private:
  /// How many rows read back are kept, each in its place by its index.
  static constexpr std::size_t kKept = 256;
  struct Kept {
    std::size_t row = kNone;
    Event event;
  };

  /// Makes the file's bytes from \p start to \p end readable in `buffer`.
  void readAround(std::size_t start, std::size_t end);

  int fd;
  std::vector<std::size_t> offsets; ///< where each row starts in the file
  std::string waiting;              ///< appended bytes not yet in the file
  std::size_t written = 0;          ///< the file's bytes
  std::string buffer;               ///< a stretch of the file's bytes
  std::size_t bufferAt = 0;         ///< where in the file it starts
  std::array<Kept, kKept> kept;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_EVENTLOG_H
