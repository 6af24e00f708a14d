#include "compare/EventLog.h"

#include "views/SpillFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace viewer {

namespace {

/// How many bytes are written or read at once.
constexpr std::size_t kChunk = 1 << 20;

/// Counts the bytes of an event's fields, as a Writer writes them.
class Measurer {
public:
  template <typename T> void operator()(const T &field) {
    size += sizeof field;
  }
  void operator()(const std::string &text) {
    size += sizeof(std::uint64_t) + text.size();
  }

  std::size_t size = 0;
};

/// Writes an event's fields, each after the last, into room made for them.
class Writer {
public:
  explicit Writer(char *to) : at(to) {}
  template <typename T> void operator()(const T &field) {
    static_assert(std::is_trivially_copyable_v<T>, "kept as its bytes");
    std::memcpy(at, &field, sizeof field);
    at += sizeof field;
  }
  void operator()(const std::string &text) {
    (*this)(static_cast<std::uint64_t>(text.size()));
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }

private:
  char *at;
};

/// Takes fields from an event's bytes, in the order a Writer appended
/// them.
class Reader {
public:
  explicit Reader(const char *bytes) : at(bytes) {}
  template <typename T> void operator()(T &field) {
    static_assert(std::is_trivially_copyable_v<T>, "kept as its bytes");
    std::memcpy(&field, at, sizeof field);
    at += sizeof field;
  }
  void operator()(std::string &text) {
    std::uint64_t size = 0;
    (*this)(size);
    text.assign(at, static_cast<std::size_t>(size));
    at += size;
  }

private:
  const char *at;
};

/// Every field of \p event, in one order, to write or to read. A field
/// added to Event is added here too.
template <typename Fields, typename E> void eachField(Fields &io, E &event) {
  io(event.kind);
  io(event.member);
  io(event.cutBefore);
  io(event.cutAfter);
  io(event.printed);
  io(event.processUnknown);
  io(event.threadUnknown);
  io(event.printedUnknown);
  io(event.avoidable);
  io(event.offset);
  io(event.unwinding);
  io(event.fromTemporary);
  io(event.subscripts);
  io(event.constSubscripts);
  io(event.byOwnCode);
  io(event.line);
  io(event.text);
  io(event.pid);
  io(event.thread);
  io(event.record);
  io(event.seq);
  io(event.self);
  io(event.other);
  for (auto *chars : {&event.before, &event.after, &event.otherChars}) {
    io(chars->bytes);
    io(chars->count);
  }
  io(event.statement);
}

using Size = std::uint64_t;

} // namespace

EventLog::EventLog() : fd(openUnnamedFile()) {}

EventLog::~EventLog() { closeFile(fd); }

void EventLog::append(const Event &event) {
  // Each event is its size, then its fields.
  Measurer measurer;
  eachField(measurer, event);
  const std::size_t start = waiting.size();
  waiting.resize(start + sizeof(Size) + measurer.size);
  Writer writer(&waiting[start]);
  writer(static_cast<Size>(measurer.size));
  eachField(writer, event);
  if (waiting.size() >= kChunk) {
    writeAt(fd, waiting.data(), waiting.size(), written);
    written += waiting.size();
    waiting.clear();
  }
}

void EventLog::fill(std::size_t size) {
  if (buffer.size() - decodeAt >= size) {
    return;
  }
  buffer.erase(0, decodeAt);
  decodeAt = 0;
  const std::size_t wanted = std::max(size - buffer.size(), kChunk);
  const std::size_t count = std::min(wanted, written - fileAt);
  const std::size_t kept = buffer.size();
  buffer.resize(kept + count);
  readAt(fd, &buffer[kept], count, fileAt);
  fileAt += count;
}

bool EventLog::readNext() {
  if (!waiting.empty()) {
    writeAt(fd, waiting.data(), waiting.size(), written);
    written += waiting.size();
    waiting.clear();
  }
  fill(sizeof(Size));
  if (buffer.size() - decodeAt < sizeof(Size)) {
    return false;
  }
  Size size = 0;
  std::memcpy(&size, &buffer[decodeAt], sizeof size);
  fill(sizeof(Size) + size);
  Reader reader(&buffer[decodeAt + sizeof(Size)]);
  held.emplace_back();
  eachField(reader, held.back());
  decodeAt += sizeof(Size) + size;
  return true;
}

const Event &EventLog::operator[](std::size_t i) {
  while (heldFrom + held.size() <= i) {
    if (!readNext()) {
      throw std::out_of_range("no such row");
    }
  }
  return held[i - heldFrom];
}

void EventLog::release(std::size_t end) {
  for (; heldFrom < end && !held.empty(); ++heldFrom) {
    held.pop_front();
  }
}

void EventLog::rewind() {
  held.clear();
  heldFrom = 0;
  buffer.clear();
  decodeAt = 0;
  fileAt = 0;
}

} // namespace viewer
