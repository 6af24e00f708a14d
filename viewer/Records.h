// Reading the run records that the library writes when TRACED_STRING_EVENTS
// names a file: one JSON object per line, one line per trace line.
#ifndef TRACED_STRING_VIEWER_RECORDS_H
#define TRACED_STRING_VIEWER_RECORDS_H

#include "Members.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

/// One record: one traced member call.
struct Record {
  unsigned long long seq = 0; ///< the trace line's position in the run
  long long pid = 0;          ///< the process that wrote it
  Member member = Member::constructor;
  unsigned long long object = 0; ///< the String's number; 0 if unknown
  std::optional<unsigned long long> other; ///< the other String's number
  std::size_t count = 0;      ///< how many characters the String holds
  std::string chars;          ///< the first of them, as bytes
  std::size_t otherCount = 0; ///< a concatenation's right operand
  std::string otherChars;
  std::optional<unsigned long long> offset; ///< a subscript's offset
  std::string module; ///< where a constructor was called from
  std::optional<std::uint64_t> address;
};

struct Records {
  /// The records of one process, the first that wrote to the file, in
  /// their order.
  std::vector<Record> records;
  /// How many other processes wrote records, which are left out.
  std::size_t otherProcesses = 0;
  /// Lines that are not records, each said in one sentence.
  std::vector<std::string> problems;
};

Records readRecords(std::istream &in);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RECORDS_H
