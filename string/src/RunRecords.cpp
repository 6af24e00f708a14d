#include "RunRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace traced_string::records {

std::atomic<State> state{State::unknown};

namespace {

/// How many of a String's characters a record keeps; "count" always gives
/// the whole number.
constexpr std::size_t kCharsKept = 64;

constexpr const char *kVariable = "TRACED_STRING_EVENTS";

// --- What differs between systems ------------------------------------------

/// The variable's value, or null. Where the C library can tell, a program
/// running with raised privileges (setuid, setgid) never sees it.
const char *recordsPath() {
#if defined(TRACED_STRING_HAVE_SECURE_GETENV)
  return secure_getenv(kVariable);
#else
  return std::getenv(kVariable); // NOLINT(concurrency-mt-unsafe)
#endif
}

/// Opens \p path for appending, creating it with mode 0644 less the umask;
/// programs this one starts do not inherit the descriptor. -1 on failure,
/// with errno set.
int openForAppending(const char *path) {
#if defined(_WIN32)
  return _open(path,
               _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
#else
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
#endif
}

/// Writes \p bytes with one write call; false unless all of them went.
bool writeOnce(int fd, std::string_view bytes) {
#if defined(_WIN32)
  const int written =
      _write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
  const ssize_t written = write(fd, bytes.data(), bytes.size());
#endif
  if (written < 0) {
    return false;
  }
  if (static_cast<std::size_t>(written) != bytes.size()) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

long processId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<long>(getpid());
#endif
}

/// Where a code address lies: the file of the program or shared library
/// holding it, and its address as that file's debug information counts
/// addresses, which is what a symbolizer is given.
struct CodeLocation {
  std::string module;
  std::uintptr_t address = 0;
};

#if defined(__GLIBC__)
/// The main program's own file, as an absolute path: the dynamic linker
/// knows it only as it was invoked, which a change of directory breaks.
const std::string &mainProgram() {
  static const std::string path = [] {
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buffer;
  }();
  return path;
}

bool locate(const void *code, CodeLocation &location) {
  Dl_info info{};
  link_map *map = nullptr;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  if (dladdr1(code, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) ==
          0 ||
      map == nullptr) {
    return false;
  }
  location.module = map->l_name[0] == '\0' ? mainProgram() : map->l_name;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  location.address = reinterpret_cast<std::uintptr_t>(code) - map->l_addr;
  return !location.module.empty();
}
#else
bool locate(const void *, CodeLocation &) { return false; }
#endif

/// The lock that keeps records whole and in order across threads. MinGW's
/// default thread model has no std::mutex, so Windows uses its own lock.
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

// --- The records -----------------------------------------------------------

/// Appends \p bytes as a JSON string. Each byte becomes one character with
/// the byte's value (0xB9 is written \u00b9), so that any byte, NUL and
/// GBK included, survives the trip through a JSON reader.
void appendChars(std::string &out, std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : bytes.substr(0, kCharsKept)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\u00";
      out += hex[byte >> 4U];
      out += hex[byte & 0xFU];
    }
  }
  out += '"';
}

/// Appends \p n in lower-case hexadecimal, without leading zeros.
void appendHex(std::string &out, std::uintptr_t n) {
  static const char hex[] = "0123456789abcdef";
  char digits[2 * sizeof n];
  std::size_t count = 0;
  do {
    digits[count++] = hex[n & 0xFU];
    n >>= 4U;
  } while (n != 0);
  while (count > 0) {
    out += digits[--count];
  }
}

void appendNumber(std::string &out, const char *key, unsigned long long n) {
  out += ",\"";
  out += key;
  out += "\":";
  out += std::to_string(n);
}

/// Reports, on one line of standard error, why the records file cannot be
/// written. Standard output is never touched.
void complain(const char *path, int error) noexcept {
  // Formatted in place, without allocating: this also reports a failed
  // allocation. (snprintf is a C vararg function; its format is fixed.)
  char message[4096 + 256];
  const int length =
      std::snprintf(message, sizeof message, // NOLINT(*-pro-type-vararg)
                    "traced_string: cannot write run records to \"%s\": %s\n",
                    path, std::strerror(error));
  if (length <= 0) {
    return;
  }
  const auto size =
      std::min(static_cast<std::size_t>(length), sizeof message - 1);
#if defined(_WIN32)
  _write(2, message, static_cast<unsigned>(size));
#else
  [[maybe_unused]] const ssize_t ignored = ::write(2, message, size);
#endif
}

/// The open records file and the numbers of the Strings alive. It is made
/// at the first trace line of a run that records and never destroyed, so
/// that Strings destroyed during exit are still numbered.
class Recorder {
public:
  Recorder(std::string file, int descriptor)
      : path(std::move(file)), fd(descriptor) {}

  /// Writes the record of \p call. The first write that fails is reported,
  /// and recording stops.
  void write(const Call &call) {
    const Locked locked(lock);
    if (state.load(std::memory_order_relaxed) != State::on) {
      return;
    }
    std::string line;
    line.reserve(160 + 12 * kCharsKept);
    line += "{\"seq\":";
    line += std::to_string(++lastSeq);
    appendNumber(line, "pid", static_cast<unsigned long long>(processId()));
    line += ",\"member\":\"";
    line += nameOf(call.member);
    line += '"';
    appendNumber(line, "object", numberOf(call));
    if (call.other != nullptr) {
      appendNumber(line, "other", lookUp(call.other));
    }
    appendNumber(line, "count", call.chars.size());
    line += ",\"chars\":";
    appendChars(line, call.chars);
    if (call.member == Member::concatenation) {
      appendNumber(line, "other_count", call.otherChars.size());
      line += ",\"other_chars\":";
      appendChars(line, call.otherChars);
    }
    if (call.offset >= 0) {
      appendNumber(line, "offset",
                   static_cast<unsigned long long>(call.offset));
    }
    CodeLocation location;
    if (call.caller != nullptr && locate(call.caller, location)) {
      line += ",\"module\":";
      appendChars(line, location.module);
      line += ",\"address\":\"0x";
      appendHex(line, location.address);
      line += '"';
    }
    line += "}\n";
    if (!writeOnce(fd, line)) {
      const int error = errno;
      stop(error);
    }
  }

  /// Reports \p error and turns recording off for the rest of the run.
  void stop(int error) noexcept {
    complain(path.c_str(), error);
    state.store(State::off, std::memory_order_relaxed);
  }

private:
  /// The number of the String a record is about: a new one for a
  /// constructor, retired again by the destructor.
  unsigned long long numberOf(const Call &call) {
    if (isConstructor(call.member)) {
      return numbers[call.object] = ++lastNumber;
    }
    const unsigned long long number = lookUp(call.object);
    if (call.member == Member::destructor) {
      numbers.erase(call.object);
    }
    return number;
  }

  /// 0 for a String this run never saw built.
  unsigned long long lookUp(const void *object) const {
    const auto found = numbers.find(object);
    return found == numbers.end() ? 0 : found->second;
  }

  std::string path;
  int fd;
  Lock lock;
  std::unordered_map<const void *, unsigned long long> numbers;
  unsigned long long lastNumber = 0;
  unsigned long long lastSeq = 0;
};

Recorder *recorder = nullptr;

void start() {
  const char *path = recordsPath();
  if (path == nullptr || *path == '\0') {
    state.store(State::off, std::memory_order_relaxed);
    return;
  }
  const int fd = openForAppending(path);
  if (fd < 0) {
    const int error = errno;
    complain(path, error);
    state.store(State::off, std::memory_order_relaxed);
    return;
  }
  recorder = new Recorder(path, fd);
  state.store(State::on, std::memory_order_release);
}

} // namespace

void record(const Call &call) noexcept {
  try {
    // Made once, by the first trace line; a function-local static is as
    // safe across threads as std::call_once and costs the program less.
    static const bool started = (start(), true);
    static_cast<void>(started);
    if (state.load(std::memory_order_acquire) == State::on) {
      recorder->write(call);
    }
  } catch (...) {
    // Only an allocation can fail here: stop recording rather than let a
    // record change what the program does.
    if (recorder != nullptr) {
      recorder->stop(ENOMEM);
    }
    state.store(State::off, std::memory_order_relaxed);
  }
}

} // namespace traced_string::records
