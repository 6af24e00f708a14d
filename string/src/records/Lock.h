// The lock that keeps records whole and in order across threads.
#ifndef TRACED_STRING_RECORDS_LOCK_H
#define TRACED_STRING_RECORDS_LOCK_H

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <atomic>
#include <sched.h>
#endif

namespace traced_string::records {

/// An exclusive lock that knows who holds it: a word of the holder's own,
/// so that a thread can take back a lock it held in a record left by a
/// jump, and a thread waiting for a lock whose holder left it so can take
/// it over. MinGW's default thread model has no std::mutex, and Windows,
/// where no record is ever left so, uses its own plain lock.
class Lock {
public:
  /// Who holds the lock: a word that is the holder's alone, never 0.
  using Holder = std::uint64_t;

  Lock() = default;
  ~Lock() = default;
  Lock(const Lock &) = delete;
  Lock &operator=(const Lock &) = delete;
#if defined(_WIN32)
  static Holder thisThread() { return 1; }
  template <typename Abandoned> void lock(Holder, const Abandoned &) {
    AcquireSRWLockExclusive(&handle);
  }
  void lock(Holder) { AcquireSRWLockExclusive(&handle); }
  bool retake(Holder, Holder) { return false; }
  void unlock() { ReleaseSRWLockExclusive(&handle); }
  [[nodiscard]] bool heldBy(Holder) const { return false; }

private:
  SRWLOCK handle = SRWLOCK_INIT;
#else
  /// The calling thread, as a holder: an address that is its alone while
  /// it runs.
  static Holder thisThread() {
    thread_local const char self = 0;
    return reinterpret_cast<Holder>(&self); // NOLINT
  }

  /// Takes the lock as \p holder, letting other threads run while another
  /// holds it. Now and then, gives \p abandoned the word of the holder it
  /// waits for, and takes the lock over where \p abandoned says that holder
  /// has left it for good.
  template <typename Abandoned>
  void lock(Holder holder, const Abandoned &abandoned) {
    for (unsigned tries = 1;; ++tries) {
      Holder seen = 0;
      if (word.compare_exchange_weak(seen, holder, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
        return;
      }
      if (seen != 0 && tries % kTriesBetweenLooks == 0 && abandoned(seen) &&
          word.compare_exchange_strong(seen, holder, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        return;
      }
      sched_yield();
    }
  }

  /// Takes the lock as \p holder, waiting for whoever holds it.
  void lock(Holder holder) {
    lock(holder, [](Holder) { return false; });
  }

  /// Takes the lock over from \p previous, which the calling thread was
  /// while it held it; false where another thread has taken it since.
  bool retake(Holder previous, Holder holder) {
    return word.compare_exchange_strong(
        previous, holder, std::memory_order_acquire, std::memory_order_relaxed);
  }

  void unlock() { word.store(0, std::memory_order_release); }

  /// Whether \p holder holds the lock.
  [[nodiscard]] bool heldBy(Holder holder) const {
    return holder != 0 && word.load(std::memory_order_relaxed) == holder;
  }

private:
  /// How many tries a waiting thread makes between two looks at its
  /// holder: a look may take a system call.
  static constexpr unsigned kTriesBetweenLooks = 64;

  std::atomic<Holder> word{0};
#endif
};

/// Holds a Lock, as the calling thread, for as long as it lives.
class Locked {
public:
  explicit Locked(Lock &held) : lock(held) { lock.lock(Lock::thisThread()); }
  ~Locked() { lock.unlock(); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;

private:
  Lock &lock;
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_LOCK_H
