// Reading the run records that the library writes when TRACED_STRING_EVENTS
// names a file: one JSON object per line, one line per trace line, and a
// line describing each module (program or shared library) that a record's
// call stack points into.
#ifndef TRACED_STRING_VIEWER_RECORDS_H
#define TRACED_STRING_VIEWER_RECORDS_H

#include "records/Members.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace viewer {

/// One return address of a record's call stack.
struct Frame {
  unsigned long long module = 0; ///< the module's id in its process
  std::uint64_t address = 0;     ///< as the module's debug information counts
};

/// One record: one traced member call.
struct Record {
  unsigned long long seq = 0; ///< the trace line's position in the run
  /// The process that wrote it: its pid, made by the reader the process's
  /// key (see ProcessKeys), which tells copies of the library apart.
  unsigned long long pid = 0;
  /// The copy of the library that wrote it; 0 in files written before
  /// copies were told apart.
  unsigned long long recorder = 0;
  /// The thread that wrote it (the system's number for it); 0 if the
  /// record does not say.
  unsigned long long thread = 0;
  Member member = Member::constructor;
  /// The type whose member ran: String for a record that does not say.
  Type type = Type::string;
  unsigned long long object = 0; ///< the String's number; 0 if unknown
  std::optional<unsigned long long> other; ///< the other String's number
  std::size_t count = 0;      ///< how many characters the String holds
  std::string chars;          ///< the first of them, as bytes
  std::size_t otherCount = 0; ///< a concatenation's right operand
  std::string otherChars;
  std::optional<unsigned long long> offset; ///< a subscript's offset
  bool unwinding = false; ///< a destructor run while an exception unwinds
  /// Where the member was called from, innermost first.
  std::vector<Frame> stack;
  /// A constructor's caller, in records written before stacks existed.
  std::string module;
  std::optional<std::uint64_t> address;
};

/// A module line: the file that a process's module id stands for.
struct ModuleLine {
  unsigned long long pid = 0;      ///< as a Record's
  unsigned long long recorder = 0; ///< as a Record's
  unsigned long long id = 0;
  std::string path;
};

/// The longest record line read, in bytes; longer ones are refused.
constexpr std::size_t kMaxRecordLine = std::size_t{64} * 1024;

/// One line of the records file, or a sentence saying why it is not one.
/// \p readableAfter bytes after the line may be read, though they are not
/// part of it: with enough of them the line is parsed where it lies,
/// rather than copied.
std::variant<Record, ModuleLine, std::string>
parseRecordLine(std::string_view line, std::size_t readableAfter = 0);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RECORDS_H
