// Run records: when the environment variable TRACED_STRING_EVENTS names a
// file, every traced member call also appends one JSON line to that file,
// saying which String the trace line is about. docs/run-records.md gives the
// format; traced-string-view reads it.
//
// The variable is read once, at the first trace line. Without it nothing is
// opened or allocated, and each member pays one predictable branch.
#ifndef TRACED_STRING_RUNRECORDS_H
#define TRACED_STRING_RUNRECORDS_H

#include "traced_string/RecordFormat.h"

#include "stack/CallStack.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace traced_string::records {

/// One traced call, as the member describes it.
struct Call {
  Member member;
  /// The String whose member runs; constructors are given a new number for
  /// it, the destructor retires its number.
  const void *object;
  /// Its characters: what it holds once a constructor or an assignment is
  /// done, and when the call starts for every other member.
  std::string_view chars;
  /// The other String: the source of a copy or an assignment, the right
  /// operand of a concatenation. Null for the other members.
  const void *other = nullptr;
  /// The right operand's characters, for a concatenation.
  std::string_view otherChars{};
  /// The offset given to a subscript; -1 for the other members.
  long offset = -1;
  /// The member's return address: where in its caller it was called. The
  /// record's call stack starts there.
  const void *caller = nullptr;
  /// For the destructor: whether it runs while an exception unwinds the
  /// stack.
  bool unwinding = false;
  /// The type whose member runs.
  Type type = Type::string;
};

/// The call of \p member on \p object, holding \p chars, from \p caller.
inline Call called(Member member, const void *object, std::string_view chars,
                   const void *caller) {
  Call call{member, object, chars};
  call.caller = caller;
  return call;
}

/// The call of a constructor on \p object, which will hold \p chars; its
/// \p caller's return address, and the String it copies, if any.
inline Call built(Member member, const void *object, std::string_view chars,
                  const void *caller, const void *source = nullptr) {
  Call call = called(member, object, chars, caller);
  call.other = source;
  return call;
}

/// The call of an assignment (a copy or a move) on \p object from
/// \p source, whose characters \p chars it will hold.
inline Call assigned(Member member, const void *object, std::string_view chars,
                     const void *caller, const void *source) {
  Call call = called(member, object, chars, caller);
  call.other = source;
  return call;
}

/// The call of operator+ on \p object, holding \p chars, with the right
/// operand \p right, holding \p rightChars.
inline Call concatenated(const void *object, std::string_view chars,
                         const void *right, std::string_view rightChars,
                         const void *caller) {
  Call call = called(Member::concatenation, object, chars, caller);
  call.other = right;
  call.otherChars = rightChars;
  return call;
}

/// The call of a subscript at \p offset on \p object, holding \p chars.
inline Call subscripted(Member member, const void *object,
                        std::string_view chars, std::uint16_t offset,
                        const void *caller) {
  Call call = called(member, object, chars, caller);
  call.offset = offset;
  return call;
}

enum class State : unsigned char { unknown, off, on };

/// Whether recording is on; unknown until the first trace line.
extern std::atomic<State> state;

/// Whether call stacks are walked with the steps learnt from earlier walks,
/// where the library learns them (x86-64 with the GNU C library); when
/// false, the unwinder walks every frame of every stack. On by default;
/// the tests and the benchmark compare the two.
extern std::atomic<bool> learntSteps;

/// False once it is known that this run keeps no records.
inline bool mayRecord() noexcept {
  return state.load(std::memory_order_relaxed) != State::off;
}

/// Appends the record of \p call, reading the environment on the first call.
/// Never throws: a record that cannot be written is reported once on
/// standard error, and recording stops. While it runs, the thread's signals
/// wait and it cannot be cancelled; asked for again on the same thread
/// meanwhile, it leaves that record out, its seq skipped, rather than wait
/// for itself.
void record(const Call &call) noexcept;

/// How many call stacks this process's records have walked with learnt
/// steps, and how many with the unwinder; none before the first record.
/// For the tests and the benchmark.
WalkCounts walkCounts();

} // namespace traced_string::records

/// The return address of the function this is written in, or null where
/// the compiler has no way to tell.
/// A macro, not a function: the address must be taken in the constructor's
/// own frame.
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#if defined(__GNUC__) || defined(__clang__)
#define TRACED_STRING_RETURN_ADDRESS() __builtin_return_address(0)
#else
#define TRACED_STRING_RETURN_ADDRESS() nullptr
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)

#endif // TRACED_STRING_RUNRECORDS_H
