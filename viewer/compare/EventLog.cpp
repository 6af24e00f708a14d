#include "compare/EventLog.h"

#include "views/SpillFile.h"

#include <algorithm>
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
    size += sizeof(std::size_t) + text.size();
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
    (*this)(text.size());
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }

private:
  char *at;
};

/// Takes fields from an event's bytes, in the order a Writer wrote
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
    std::size_t size = 0;
    (*this)(size);
    text.assign(at, size);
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
  io(event.type);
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
  io(event.movedConst);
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

} // namespace

EventLog::EventLog() : fd(openUnnamedFile()) {}

EventLog::~EventLog() { closeFile(fd); }

void EventLog::append(const Event &event) {
  Measurer measurer;
  eachField(measurer, event);
  offsets.push_back(written + waiting.size());
  const std::size_t start = waiting.size();
  waiting.resize(start + measurer.size);
  Writer writer(&waiting[start]);
  eachField(writer, event);
  if (waiting.size() >= kChunk) {
    writeAt(fd, waiting.data(), waiting.size(), written);
    written += waiting.size();
    waiting.clear();
  }
}

void EventLog::readAround(std::size_t start, std::size_t end) {
  if (start >= bufferAt && end <= bufferAt + buffer.size()) {
    return;
  }
  // A chunk of the file after the row when reading on, before it when
  // reading back (the common end of two blocks is found from their last
  // rows back).
  const std::size_t size = std::max(kChunk, end - start);
  const std::size_t from = start >= bufferAt ? start
                           : end > size      ? end - size
                                             : 0;
  const std::size_t to = std::min(written, from + size);
  buffer.resize(to - from);
  readAt(fd, buffer.data(), buffer.size(), from);
  bufferAt = from;
}

const Event &EventLog::operator[](std::size_t i) {
  Kept &slot = kept[i % kKept];
  if (slot.row == i) {
    return slot.event;
  }
  const std::size_t start = offsets.at(i);
  if (!waiting.empty()) {
    writeAt(fd, waiting.data(), waiting.size(), written);
    written += waiting.size();
    waiting.clear();
  }
  const std::size_t end = i + 1 < offsets.size() ? offsets[i + 1] : written;
  readAround(start, end);
  Reader reader(&buffer[start - bufferAt]);
  eachField(reader, slot.event);
  slot.row = i;
  return slot.event;
}

} // namespace viewer
