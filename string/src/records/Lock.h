// The lock that keeps records whole and in order across threads.
#ifndef TRACED_STRING_RECORDS_LOCK_H
#define TRACED_STRING_RECORDS_LOCK_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <atomic>
#include <sched.h>
#endif

namespace traced_string::records {

/// An exclusive lock that knows which thread holds it, so that a thread
/// that takes over a record left by a jump knows whether it holds the lock
/// already. MinGW's default thread model has no std::mutex, and Windows,
/// where no record is ever left so, uses its own plain lock.
class Lock {
public:
  Lock() = default;
  ~Lock() = default;
  Lock(const Lock &) = delete;
  Lock &operator=(const Lock &) = delete;
#if defined(_WIN32)
  void lock() { AcquireSRWLockExclusive(&handle); }
  void unlock() { ReleaseSRWLockExclusive(&handle); }
  static bool heldHere() { return false; }

private:
  SRWLOCK handle = SRWLOCK_INIT;
#else
  /// Takes the lock, letting other threads run while another holds it.
  void lock() {
    const void *free = nullptr;
    while (!holder.compare_exchange_weak(free, thisThread(),
                                         std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
      free = nullptr;
      sched_yield();
    }
  }
  void unlock() { holder.store(nullptr, std::memory_order_release); }
  /// Whether the calling thread holds the lock.
  [[nodiscard]] bool heldHere() const {
    return holder.load(std::memory_order_relaxed) == thisThread();
  }

private:
  /// An address that is the calling thread's alone while it runs.
  static const void *thisThread() {
    thread_local const char self = 0;
    return &self;
  }

  std::atomic<const void *> holder{nullptr};
#endif
};

/// Holds a Lock for as long as it lives; one the thread holds already,
/// taken over from a record left by a jump, it only releases.
class Locked {
public:
  explicit Locked(Lock &held) : lock(held) {
    if (!lock.heldHere()) {
      lock.lock();
    }
  }
  ~Locked() { lock.unlock(); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;

private:
  Lock &lock;
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_LOCK_H
