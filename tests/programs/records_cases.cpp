// Strings built in the ways that the run records' tests look at, one way
// per argument:
//   bytes        a String holding ", \, 0x01, 0xB9 and 0xFF
//   long         a String from a C string of 70000 characters
//   most         a String of 65535 characters, the most a count holds
//   high_bytes   a String holding DEL and the bytes 0xC0 to 0xFF
//   failed_cout  a String built once std::cout has failed
//   threads N    N threads, started together behind a barrier, each
//                building, copying and destroying Strings
//   exec PROGRAM ARG...  a String, then the program, in place of this one
//   cancel       a thread that reads a String's characters until it is
//                cancelled; exits 0 once it has ended cancelled. The trace
//                goes to a buffer that discards it, so that the only
//                cancellation point the thread meets outside the records
//                is its own: the standard library does not promise that a
//                stream's output can be cancelled.
//   closed       a String, with some of the standard descriptors 0, 1
//                and 2 closed; exits 1 if one that was closed is open
//                after it, 0 otherwise
//   length       two Strings of 50 characters added, after a String of 100
//                was destroyed: the working String of operator+ gets the
//                freed buffer back, with its old characters in it
//   unwinding    a String destroyed as an exception unwinds the stack,
//                then one destroyed in the handler, which caught it
//   small_stack PLUGIN  a String, then PLUGIN loaded, then a String built
//                on a thread with a 16 KiB stack, 4 KiB of which the
//                thread uses itself; exits 0 once the thread has ended
#include "DiscardedTrace.h"

#include <traced_string/String.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

/// Holds back each thread that arrives until all \p count have.
class Barrier {
public:
  explicit Barrier(int count) : waiting(count) {}
  void arriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex);
    if (--waiting == 0) {
      allHere.notify_all();
    } else {
      allHere.wait(lock, [this] { return waiting == 0; });
    }
  }

private:
  std::mutex mutex;
  std::condition_variable allHere;
  int waiting;
};

void threads(int count) {
  Barrier barrier(count);
  std::vector<std::thread> started;
  started.reserve(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) {
    started.emplace_back([&barrier] {
      barrier.arriveAndWait();
      for (int i = 0; i < 50; ++i) {
        const String original("together");
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): traced
        const String copy(original);
      }
    });
  }
  for (std::thread &thread : started) {
    thread.join();
  }
}

/// How many reads the thread to be cancelled has made.
std::atomic<long> reads{0};

/// Reads a character of the String \p text points to, again and again.
void *readUntilCancelled(void *text) {
  const String &read = *static_cast<const String *>(text);
  for (;;) {
    static_cast<void>(read[0]);
    ++reads;
    pthread_testcancel();
  }
}

int cancelReader() {
  const DiscardedTrace discarded;
  String text("read me");
  pthread_t reader{};
  if (pthread_create(&reader, nullptr, readUntilCancelled, &text) != 0) {
    return 1;
  }
  while (reads < 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pthread_cancel(reader);
  void *result = nullptr;
  pthread_join(reader, &result);
  return result == PTHREAD_CANCELED ? 0 : 1;
}

/// Whether descriptor \p fd is open.
bool isOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1; // NOLINT(cppcoreguidelines-pro-type-vararg)
}

int keepClosed() {
  bool wasOpen[3] = {};
  for (int fd = 0; fd < 3; ++fd) {
    wasOpen[fd] = isOpen(fd);
  }
  const String text("closed");
  for (int fd = 0; fd < 3; ++fd) {
    if (!wasOpen[fd] && isOpen(fd)) {
      return 1;
    }
  }
  return 0;
}

void addAfterAFreedBuffer() {
  const String left(std::string(50, 'l').c_str());
  const String right(std::string(50, 'r').c_str());
  { const String freed(std::string(100, 'x').c_str()); }
  const String sum = left + right;
}

void *buildBelowAFrame(void *) {
  volatile char frame[4096];
  frame[0] = 0;
  frame[sizeof frame - 1] = 0;
  const String text("small stack");
  return nullptr;
}

int buildOnASmallStack(const char *plugin) {
  const String first("first");
  // Lazily bound: the plugin's calls into a String are never made here.
  if (dlopen(plugin, RTLD_LAZY | RTLD_LOCAL) == nullptr) {
    std::cerr << dlerror() << '\n';
    return 1;
  }
  pthread_attr_t attributes{};
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(
      &attributes, std::max<std::size_t>(
                       16384, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
  pthread_t thread{};
  const int failed =
      pthread_create(&thread, &attributes, buildBelowAFrame, nullptr);
  pthread_attr_destroy(&attributes);
  return failed != 0 || pthread_join(thread, nullptr) != 0 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  if (how == "bytes") {
    const String bytes("\"\\\x01\xb9\xff");
  } else if (how == "long") {
    const String text(std::string(70000, 'x').c_str());
  } else if (how == "most") {
    const String text(std::string(65535, 'm').c_str());
  } else if (how == "high_bytes") {
    std::string bytes = "\x7f";
    for (int byte = 0xC0; byte <= 0xFF; ++byte) {
      bytes += static_cast<char>(byte);
    }
    const String text(bytes.c_str());
  } else if (how == "failed_cout") {
    std::cout.setstate(std::ios::badbit);
    const String text("unseen");
  } else if (how == "threads" && argc > 2) {
    threads(std::atoi(argv[2]));
  } else if (how == "closed") {
    return keepClosed();
  } else if (how == "length") {
    addAfterAFreedBuffer();
  } else if (how == "unwinding") {
    try {
      const String unwound("unwound");
      throw std::runtime_error("thrown");
    } catch (const std::runtime_error &) {
      const String handled("handled");
    }
  } else if (how == "small_stack" && argc > 2) {
    return buildOnASmallStack(argv[2]);
  } else if (how == "cancel") {
    return cancelReader();
  } else if (how == "exec" && argc > 2) {
    const String text("before exec");
    std::cout.flush();
    execv(argv[2], argv + 2);
    return 127;
  } else {
    std::cerr << "usage: records_cases bytes|long|most|high_bytes|"
                 "failed_cout|threads N|exec PROGRAM ARG...|cancel|closed|"
                 "length|small_stack PLUGIN\n";
    return 2;
  }
  return 0;
}
