// The lines of the records file: a record, and a line describing a module
// that records name. docs/run-records.md gives the format.
#ifndef TRACED_STRING_RECORDS_RECORDLINE_H
#define TRACED_STRING_RECORDS_RECORDLINE_H

#include "RunRecords.h"
#include "records/JsonText.h"
#include "records/LineBuffer.h"
#include "records/Modules.h"
#include "stack/CallStack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace traced_string::records {

/// The most bytes a frame takes in a record's stack: [module,"0x..."].
constexpr std::size_t kFrameRoom = kDigitsRoom + kAddressText + 3;

/// A frame as a record's stack gives it: [module,"0x..."].
struct FrameText {
  char bytes[kFrameRoom] = {};
  std::uint8_t length = 0;
};

/// One frame of a call stack, resolved: the module holding it (its id in
/// this process) and its address as the module's debug information counts
/// addresses, which is what a symbolizer is given.
struct Frame {
  unsigned module = 0;
  std::uintptr_t address = 0;
  std::size_t index = 0; ///< its place in the unresolved stack
  FrameText text;        ///< as written in the stack, once made
};

/// Makes \p frame's text from its module and address.
void makeText(Frame &frame);

/// The most bytes a record's stack takes: ,"stack":[...], a comma after
/// each frame.
constexpr std::size_t kStackRoom = 16 + kStackDepth * (kFrameRoom + 1);

/// A record's stack as written, once made: ,"stack":[[module,"0x..."],...].
struct StackText {
  char bytes[kStackRoom] = {};
  std::size_t length = 0; ///< 0 until made
};

/// A call stack with each frame resolved; frames in no module left out.
struct ResolvedStack {
  Frame frames[kStackDepth];
  std::size_t depth = 0;
  StackText text; ///< made by makeText(), for a stack met again
};

/// Makes \p stack's text from its frames' texts.
void makeText(ResolvedStack &stack);

/// How many of a String's characters a record keeps; "count" always gives
/// the whole number.
constexpr std::size_t kCharsKept = 64;

/// Fields that many lines write alike, made once: copied whole, a copy of
/// constant size, then cut to length.
struct FieldsText {
  char bytes[56] = {};
  std::uint8_t length = 0;
};

/// The fields `,"pid":P,"recorder":N` of every line that the copy of the
/// library numbered \p recorder writes in process \p pid.
FieldsText processFields(long pid, std::uint32_t recorder);

/// The field `,"thread":T` of the records of thread \p thread.
FieldsText threadField(long thread);

/// The numbers a record carries: its place in the run, its process, the
/// Strings it is about and how many characters they hold.
struct RecordNumbers {
  unsigned long long seq = 0;
  /// The process and the copy of the library that write it, as fields.
  const FieldsText *process = nullptr;
  /// The thread that writes it, as its field; null: not written.
  const FieldsText *thread = nullptr;
  unsigned long long object = 0;
  unsigned long long other = 0; ///< written when the call has another String
  std::size_t count = 0;
  std::size_t otherCount = 0; ///< written for a concatenation
};

/// Appends the line that gives a module its id, in the process and for the
/// copy of the library that \p process gives:
/// {"kind":"module","pid":..,"recorder":..,"id":..,"path":".."}.
void appendModuleLine(LineBuffer &out, const FieldsText &process, unsigned id,
                      std::string_view path);

/// Appends the record of \p call, with its numbers and its call stack, the
/// path of its caller's module found in \p modules. Of the call's
/// characters, the first kCharsKept are written; the counts come from
/// \p numbers.
void appendRecord(LineBuffer &out, const Call &call,
                  const RecordNumbers &numbers, const ResolvedStack &stack,
                  const Modules &modules);

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_RECORDLINE_H
