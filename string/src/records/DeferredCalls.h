// The calls whose records a thread's signal handlers asked for while the
// thread was making a record through the mapping: kept until the record
// being made is written, and written after it, their stacks their callers
// alone.
#ifndef TRACED_STRING_RECORDS_DEFERREDCALLS_H
#define TRACED_STRING_RECORDS_DEFERREDCALLS_H

#include "RunRecords.h"
#include "records/RecordLine.h"

#include <atomic>
#include <cstddef>

namespace traced_string::records {

/// A call kept for later, with copies of what its record needs: the
/// Strings' characters, which may be gone by then. Its stack is its caller
/// alone, which the call names.
struct DeferredCall {
  Call call{
      Member{}, nullptr, {}}; ///< its characters point into the copies below
  char chars[kCharsKept] = {};
  char otherChars[kCharsKept] = {};
  std::size_t count = 0;
  std::size_t otherCount = 0;
  /// Set once the handler has filled it; a call never set was left by a
  /// handler's jump.
  std::atomic<bool> kept{false};
};

/// A thread's deferred calls. Filled by its signal handlers and emptied by
/// the thread itself between them; neither allocates nor takes a lock, so a
/// handler may keep a call at any moment.
class DeferredCalls {
public:
  /// How many calls are kept at most; more are left out.
  static constexpr std::size_t kCapacity = 4;

  /// A place for one more call, or null when all are taken. Once filled,
  /// its `kept` is set.
  DeferredCall *place();

  /// Gives \p write each call kept, in the order they were asked for, and
  /// empties the list. Calls kept meanwhile, by handlers that interrupt
  /// \p write, are given too while there is room for them.
  template <typename Write> void drain(const Write &write) {
    std::size_t given = 0;
    for (;;) {
      const std::size_t taken = placed.load(std::memory_order_acquire);
      for (; given < taken && given < kCapacity; ++given) {
        DeferredCall &call = calls[given];
        if (call.kept.exchange(false, std::memory_order_acq_rel)) {
          write(call);
        }
      }
      std::size_t expected = taken;
      if (placed.compare_exchange_strong(expected, 0,
                                         std::memory_order_acq_rel)) {
        return;
      }
    }
  }

  /// Whether no call is kept.
  [[nodiscard]] bool empty() const {
    return placed.load(std::memory_order_relaxed) == 0;
  }

private:
  DeferredCall calls[kCapacity];
  std::atomic<std::size_t> placed{0};
};

/// The calling thread's deferred calls.
DeferredCalls &deferredCalls();

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_DEFERREDCALLS_H
