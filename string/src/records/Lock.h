// The lock that keeps records whole and in order across threads.
#ifndef TRACED_STRING_RECORDS_LOCK_H
#define TRACED_STRING_RECORDS_LOCK_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

namespace traced_string::records {

/// A plain exclusive lock. MinGW's default thread model has no std::mutex,
/// so Windows uses its own.
class Lock {
public:
  Lock() = default;
  ~Lock() = default;
  Lock(const Lock &) = delete;
  Lock &operator=(const Lock &) = delete;
#if defined(_WIN32)
  void lock() { AcquireSRWLockExclusive(&handle); }
  void unlock() { ReleaseSRWLockExclusive(&handle); }

private:
  SRWLOCK handle = SRWLOCK_INIT;
#else
  void lock() { handle.lock(); }
  void unlock() { handle.unlock(); }

private:
  std::mutex handle;
#endif
};

/// Holds a Lock for as long as it lives.
class Locked {
public:
  explicit Locked(Lock &held) : lock(held) { lock.lock(); }
  ~Locked() { lock.unlock(); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;

private:
  Lock &lock;
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_LOCK_H
