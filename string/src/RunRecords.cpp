#include "RunRecords.h"

#include "StackWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <climits>
#include <link.h>
#include <unwind.h>
#include <vector>
#endif

namespace traced_string::records {

std::atomic<State> state{State::unknown};
std::atomic<bool> learntSteps{true};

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

/// Reports, on one line of standard error, why the records file cannot be
/// written: "traced_string: cannot write run records to "PATH": REASON".
/// Standard output is never touched. Formatted in place, without
/// allocating, since this also reports a failed allocation; a path too long
/// for the line loses its middle, so that the line always ends with its
/// reason and a line feed.
void complain(std::string_view path, std::string_view reason) noexcept {
  constexpr std::size_t kPathShown = 4096;
  constexpr std::size_t kReasonShown = 200;
  char message[kPathShown + kReasonShown + 64];
  std::size_t length = 0;
  const auto put = [&message, &length](std::string_view part) {
    length += part.copy(message + length, sizeof message - length);
  };
  put("traced_string: cannot write run records to \"");
  if (path.size() <= kPathShown) {
    put(path);
  } else {
    put(path.substr(0, kPathShown / 2 - 2));
    put("...");
    put(path.substr(path.size() - (kPathShown / 2 - 2)));
  }
  put("\": ");
  put(reason.substr(0, kReasonShown));
  put("\n");
#if defined(_WIN32)
  _write(2, message, static_cast<unsigned>(length));
#else
  [[maybe_unused]] const ssize_t ignored = ::write(2, message, length);
#endif
}

/// The same, with the system's reason for \p error.
void complain(std::string_view path, int error) noexcept {
  complain(path, std::strerror(error)); // NOLINT(concurrency-mt-unsafe)
}

/// Opens \p path for appending, creating it with mode 0644 less the umask;
/// programs this one starts do not inherit the descriptor, and it is never
/// one of the standard streams' 0, 1 and 2, even when one of them is
/// closed. Only a regular file or a character device (/dev/null, a
/// terminal) is accepted: a FIFO or a socket could block the program, or
/// end it with SIGPIPE when its reader leaves. On failure, complains and
/// gives -1.
int openForAppending(const char *path) {
#if defined(_WIN32)
  const int fd =
      _open(path, _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT,
            _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    complain(path, errno);
  }
  return fd;
#else
  // Without a reader, a FIFO opened without O_NONBLOCK would block here.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  int fd = open(path, kFlags, 0644);
  if (fd < 0) {
    complain(path, errno);
    return -1;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    complain(path, errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode)) {
    complain(path, "neither a regular file nor a character device");
    close(fd);
    return -1;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int flags = fcntl(fd, F_GETFL);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    complain(path, errno);
    close(fd);
    return -1;
  }
  if (fd <= 2) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(fd); // the standard stream stays closed, as the program left it
    if (moved < 0) {
      complain(path, error);
      return -1;
    }
    fd = moved;
  }
  return fd;
#endif
}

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

// --- Writing JSON ----------------------------------------------------------

/// Appends \p bytes as a JSON string. Each byte becomes one character with
/// the byte's value (0xB9 is written \u00b9), so that any byte, NUL and
/// GBK included, survives the trip through a JSON reader.
void appendChars(std::string &out, std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      const char escaped[] = {
          '\\', 'u', '0', '0', hex[byte >> 4U], hex[byte & 0xFU]};
      out.append(escaped, sizeof escaped);
    }
  }
  out += '"';
}

/// Writes \p n in base \p Base (10 or 16), without leading zeros, at
/// \p out; gives the end of what it wrote.
template <unsigned Base> char *putDigits(char *out, std::uintptr_t n) {
  static const char digits[] = "0123456789abcdef";
  char reversed[3 * sizeof n];
  char *first = std::end(reversed);
  do {
    *--first = digits[n % Base];
    n /= Base;
  } while (n != 0);
  return std::copy(first, std::end(reversed), out);
}

/// Writes \p text at \p out; gives the end of what it wrote.
char *putText(char *out, std::string_view text) {
  return out + text.copy(out, text.size());
}

/// The longest address as put by putAddress: "0x" and 16 digits, quoted.
constexpr std::size_t kAddressText = 2 * sizeof(std::uintptr_t) + 4;

/// Writes an address as a JSON string: "0x3588".
char *putAddress(char *out, std::uintptr_t address) {
  return putText(putDigits<16>(putText(out, "\"0x"), address), "\"");
}

/// Appends \p n in base \p Base (10 or 16), without leading zeros.
template <unsigned Base> void appendDigits(std::string &out, std::uintptr_t n) {
  char text[3 * sizeof n];
  out.append(text, putDigits<Base>(text, n));
}

/// Appends ,"key":n.
void appendNumber(std::string &out, std::string_view key, std::uintptr_t n) {
  out += ",\"";
  out += key;
  out += "\":";
  appendDigits<10>(out, n);
}

/// Appends an address as a JSON string: "0x3588".
void appendAddress(std::string &out, std::uintptr_t address) {
  char text[kAddressText];
  out.append(text, putAddress(text, address));
}

// --- Call sites --------------------------------------------------------------

/// One frame of a call stack, resolved: the module holding it (its id in
/// this process) and its address as the module's debug information counts
/// addresses, which is what a symbolizer is given.
struct Frame {
  unsigned module = 0;
  std::uintptr_t address = 0;
  std::size_t index = 0; ///< its place in the unresolved stack
};

#if defined(__GLIBC__)

/// The main program's own file, as an absolute path: the dynamic linker
/// knows it only by an empty name.
std::string mainProgram() {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return buffer;
}

/// A loaded module (the program or a shared library): where its segments
/// lie in memory and the file it was loaded from.
struct Module {
  std::uintptr_t start = 0; ///< the lowest address of its segments
  std::uintptr_t end = 0;   ///< just past the highest
  std::uintptr_t bias = 0;  ///< memory address minus file address
  std::string path;         ///< absolute
  unsigned id = 0;          ///< 0 until this process describes it
};

/// The modules loaded in the process, read from the dynamic linker with
/// dl_iterate_phdr, and read again only when an address lies in none of
/// them and a module was loaded or unloaded since.
class Modules {
public:
  /// The module holding \p address, or null.
  Module *find(std::uintptr_t address) {
    if (Module *found = lookUp(address)) {
      return found;
    }
    if (changes() == changesSeen) {
      return nullptr;
    }
    refresh();
    return lookUp(address);
  }

  /// Whether modules were loaded or unloaded since the table was read; if
  /// so, reads it again.
  bool changed() {
    if (changes() == changesSeen) {
      return false;
    }
    refresh();
    return true;
  }

  /// Appends, for a module this process has not described yet, the line
  /// that gives it its id: {"kind":"module","pid":..,"id":..,"path":".."}.
  unsigned describe(Module &module, std::string &out, long pid) {
    if (module.id == 0) {
      module.id = ++lastId;
      out += "{\"kind\":\"module\"";
      appendNumber(out, "pid", static_cast<std::uintptr_t>(pid));
      appendNumber(out, "id", module.id);
      out += ",\"path\":";
      appendChars(out, module.path);
      out += "}\n";
    }
    return module.id;
  }

  /// The path of the module described with \p id.
  [[nodiscard]] std::string_view pathOf(unsigned id) const {
    for (const Module &module : modules) {
      if (module.id == id) {
        return module.path;
      }
    }
    return {};
  }

  /// Makes every module undescribed: a child process gives them ids anew.
  void forgetIds() {
    for (Module &module : modules) {
      module.id = 0;
    }
    lastId = 0;
  }

private:
  Module *lookUp(std::uintptr_t address) {
    if (last < modules.size() && modules[last].start <= address &&
        address < modules[last].end) {
      return &modules[last];
    }
    for (std::size_t i = 0; i < modules.size(); ++i) {
      if (modules[i].start <= address && address < modules[i].end) {
        last = i;
        return &modules[i];
      }
    }
    return nullptr;
  }

  /// How many times modules were loaded and unloaded so far.
  static unsigned long long changes() {
    unsigned long long count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t size, void *data) {
          if (size >=
              offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
            *static_cast<unsigned long long *>(data) =
                info->dlpi_adds + info->dlpi_subs;
          }
          return 1; // the counts are the same in every entry
        },
        &count);
    return count;
  }

  struct Reading {
    std::vector<Module> modules;
    unsigned long long changes = 0;
    bool failed = false;
  };

  /// Reads the table anew; modules still loaded where they were keep their
  /// ids.
  void refresh() {
    Reading reading;
    dl_iterate_phdr(readModule, &reading);
    if (reading.failed) {
      throw std::bad_alloc();
    }
    for (Module &module : reading.modules) {
      for (const Module &known : modules) {
        if (known.start == module.start && known.end == module.end &&
            known.bias == module.bias && known.path == module.path) {
          module.id = known.id;
        }
      }
    }
    modules = std::move(reading.modules);
    changesSeen = reading.changes;
    last = 0;
  }

  /// dl_iterate_phdr's callback: adds one module to the Reading. It must
  /// not throw through the C library, which holds a lock meanwhile.
  static int readModule(dl_phdr_info *info, std::size_t size,
                        void *data) noexcept {
    auto &reading = *static_cast<Reading *>(data);
    try {
      if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
        reading.changes = info->dlpi_adds + info->dlpi_subs;
      }
      Module module;
      module.bias = info->dlpi_addr;
      module.start = UINTPTR_MAX;
      for (std::size_t i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) {
          const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
          module.start = std::min(module.start, start);
          module.end = std::max(module.end, start + segment.p_memsz);
        }
      }
      const char *name = info->dlpi_name;
      if (name == nullptr || *name == '\0') {
        // The main program is the first entry; others without a name (the
        // vDSO, on some systems) have no file to name.
        if (!reading.modules.empty()) {
          return 0;
        }
        module.path = mainProgram();
      } else if (name[0] == '/') {
        module.path = name;
      } else {
        // Loaded by a relative name: the file it is now, if it still is.
        char resolved[PATH_MAX];
        if (realpath(name, resolved) != nullptr) {
          module.path = resolved;
        }
      }
      if (module.start < module.end && !module.path.empty()) {
        reading.modules.push_back(std::move(module));
      }
      return 0;
    } catch (...) {
      reading.failed = true;
      return 1;
    }
  }

  std::vector<Module> modules;
  std::size_t last = 0; ///< the module found last, looked at first
  unsigned long long changesSeen = ~0ULL;
  unsigned lastId = 0;
};

#else

/// Without the dynamic linker's module list, records carry no call sites.
class Modules {
public:
  [[nodiscard]] static std::string_view pathOf(unsigned) { return {}; }
  static bool changed() { return false; }
  void forgetIds() {}
};

#endif

// --- The records -----------------------------------------------------------

/// The open records file and the numbers of the Strings alive. It is made
/// at the first trace line of a run that records and never destroyed, so
/// that Strings destroyed during exit are still numbered.
class Recorder {
public:
  Recorder(std::string file, int descriptor)
      : path(std::move(file)), fd(descriptor), pid(processId()) {
    line.reserve(4096);
  }

  /// Writes the record of \p call with its call stack, after the lines
  /// describing the modules it names for the first time, all with one write
  /// call. The first write that fails is reported, and recording stops.
  void write(const Call &call) {
    const Locked locked(lock);
    if (state.load(std::memory_order_relaxed) != State::on) {
      return;
    }
    // A step learnt for a return address holds as long as the code there
    // stays; every module holding a frame of this stack was loaded before
    // this call began, so a change seen now is a change seen in time.
    if (modules.changed()) {
      walker.forget();
    }
    Stack stack;
    walker.walk(call.caller, stack,
                learntSteps.load(std::memory_order_relaxed));
    line.clear();
    Frame frames[kStackDepth];
    const std::size_t depth = resolve(stack, frames);
    line += "{\"seq\":";
    appendDigits<10>(line, ++lastSeq);
    appendNumber(line, "pid", static_cast<std::uintptr_t>(pid));
    line += ",\"member\":\"";
    line += nameOf(call.member);
    line += '"';
    appendNumber(line, "object", numberOf(call));
    if (call.other != nullptr) {
      appendNumber(line, "other", lookUp(call.other));
    }
    appendNumber(line, "count", call.chars.size());
    line += ",\"chars\":";
    appendChars(line, call.chars.substr(0, kCharsKept));
    if (call.member == Member::concatenation) {
      appendNumber(line, "other_count", call.otherChars.size());
      line += ",\"other_chars\":";
      appendChars(line, call.otherChars.substr(0, kCharsKept));
    }
    if (call.offset >= 0) {
      appendNumber(line, "offset", static_cast<std::uintptr_t>(call.offset));
    }
    // A constructor's caller, once more as the first records had it.
    if (isConstructor(call.member) && depth > 0 && frames[0].index == 0) {
      line += ",\"module\":";
      appendChars(line, modules.pathOf(frames[0].module));
      line += ",\"address\":";
      appendAddress(line, frames[0].address);
    }
    if (depth > 0) {
      appendStack(line, frames, depth);
    }
    line += "}\n";
    if (!writeOnce(fd, line)) {
      const int error = errno;
      stop(error);
    }
  }

  /// Appends ,"stack":[[module,"0x..."],...]. Each frame is formatted in
  /// place, and the whole stack appended at once.
  static void appendStack(std::string &out, const Frame frames[],
                          std::size_t depth) {
    constexpr std::size_t kFrameText = 3 * sizeof(unsigned) + kAddressText + 4;
    char text[kStackDepth * kFrameText + 16];
    char *end = putText(text, ",\"stack\":[");
    for (std::size_t i = 0; i < depth; ++i) {
      end = putText(end, i == 0 ? "[" : ",[");
      end = putText(putDigits<10>(end, frames[i].module), ",");
      end = putText(putAddress(end, frames[i].address), "]");
    }
    out.append(text, putText(end, "]"));
  }

  /// Reports \p error and turns recording off for the rest of the run.
  void stop(int error) noexcept {
    complain(path, error);
    state.store(State::off, std::memory_order_relaxed);
  }

  /// fork() copies the lock as it is: whoever holds it in the parent would
  /// never release it in the child. So the forking thread holds it across
  /// the fork, and releases it on both sides.
  void beforeFork() { lock.lock(); }
  void afterForkInParent() { lock.unlock(); }
  /// The child writes under its own pid, and describes its modules again.
  void afterForkInChild() {
    pid = processId();
    modules.forgetIds();
    lock.unlock();
  }

private:
#if defined(__GLIBC__)
  /// Resolves the frames of \p stack into \p frames, leaving out those in
  /// no module, and appends the lines describing modules met for the first
  /// time. Gives how many frames were resolved.
  std::size_t resolve(const Stack &stack, Frame frames[]) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < stack.depth; ++i) {
      Module *module = modules.find(stack.frames[i]);
      if (module != nullptr) {
        frames[depth].module = modules.describe(*module, line, pid);
        frames[depth].address = stack.frames[i] - module->bias;
        frames[depth].index = i;
        ++depth;
      }
    }
    return depth;
  }
#else
  std::size_t resolve(const Stack &, Frame[]) { return 0; }
#endif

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
  long pid;
  Lock lock;
  std::string line; ///< the lines being written, kept for its capacity
  Modules modules;
  StackWalker walker;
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
    state.store(State::off, std::memory_order_relaxed);
    return;
  }
  recorder = new Recorder(path, fd);
#if !defined(_WIN32)
  pthread_atfork([] { recorder->beforeFork(); },
                 [] { recorder->afterForkInParent(); },
                 [] { recorder->afterForkInChild(); });
#endif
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
