// The bytes of the lines a record writes, in a buffer that grows and never
// shrinks: room is made for each line without filling it first.
#ifndef TRACED_STRING_RECORDS_LINEBUFFER_H
#define TRACED_STRING_RECORDS_LINEBUFFER_H

#include <cstddef>
#include <string>
#include <string_view>

namespace traced_string::records {

/// Lines being written, at the start of a buffer that holds room for
/// more.
class LineBuffer {
public:
  /// Room for \p bytes of lines at first.
  explicit LineBuffer(std::size_t bytes) : buffer(bytes, '\0') {}

  /// Forgets the lines, keeping the room.
  void clear() { used = 0; }

  /// Where \p room more bytes may be written, after the lines kept; they
  /// are kept by keep(). May throw std::bad_alloc.
  char *makeRoom(std::size_t room) {
    if (buffer.size() - used < room) {
      buffer.resize(used + room);
    }
    return buffer.data() + used;
  }

  /// Keeps the bytes written up to \p end, where makeRoom() said.
  void keep(const char *end) {
    used = static_cast<std::size_t>(end - buffer.data());
  }

  /// The lines kept.
  [[nodiscard]] std::string_view view() const { return {buffer.data(), used}; }

private:
  std::string buffer; ///< its size is the room
  std::size_t used = 0;
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_LINEBUFFER_H
