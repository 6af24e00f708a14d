// libFuzzer target: runs sequences of operations over a few Strings and
// checks each String, and the trace each operation writes, against a simple
// model built on std::string and the class's rules.
#include "ExpectedTrace.h"
#include "TraceCapture.h"

#include <traced_string/String.h>
#include <traced_string/TraceLines.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace trace = traced_string::trace;
using expected_trace::Lines;

// What a String must hold: its characters and its terminator's slot, which
// a write through the non-constant subscript may have changed.
struct Model {
  std::string chars;
  char slot = '\0';
};

// The longest string an operation builds: past 65535, to reach the 16-bit
// wrap-around of counts.
constexpr std::size_t kMaxLength = 70000;

void fail(const std::string &what) {
  std::cerr << "mismatch: " << what << std::endl;
  std::abort();
}

void check(bool ok, const char *what) {
  if (!ok) {
    fail(what);
  }
}

std::uint16_t low16(std::size_t n) { return static_cast<std::uint16_t>(n); }

// The position both subscripts select for offset k in a String of count n.
std::size_t positionOf(std::uint16_t k, std::size_t n) {
  if (k <= n) {
    return k;
  }
  return n == 0 ? 0 : n - 1;
}

char &modelAt(Model &m, std::uint16_t k) {
  const std::size_t position = positionOf(k, m.chars.size());
  return position == m.chars.size() ? m.slot : m.chars[position];
}

// What inserting a String into a stream with this formatting must print: the
// characters up to the first NUL, padded to the width.
std::string modelPrinted(const Model &m, std::streamsize width, char fill,
                         std::ios_base::fmtflags adjust) {
  std::string text = m.chars.substr(0, m.chars.find('\0'));
  if (width > static_cast<std::streamsize>(text.size())) {
    const std::string padding(static_cast<std::size_t>(width) - text.size(),
                              fill);
    text = adjust == std::ios_base::left ? text + padding : padding + text;
  }
  return text;
}

Model modelFromCString(const std::string &bytes) {
  const std::size_t length = bytes.find('\0'); // bytes always end in NUL
  return {bytes.substr(0, low16(length)), '\0'};
}

// Bytes for a C string: a piece of the input, repeated up to a chosen
// length, with embedded NULs kept and a NUL appended.
std::string cStringBytes(FuzzedDataProvider &input) {
  const std::size_t length =
      input.ConsumeIntegralInRange<std::size_t>(0, 16) == 0
          ? input.ConsumeIntegralInRange<std::size_t>(0, kMaxLength)
          : input.ConsumeIntegralInRange<std::size_t>(0, 64);
  std::string piece = input.ConsumeRandomLengthString(64);
  if (piece.empty()) {
    piece = "x";
  }
  std::string bytes;
  bytes.reserve(length + 1);
  while (bytes.size() < length) {
    bytes.append(piece, 0, std::min(piece.size(), length - bytes.size()));
  }
  bytes.push_back('\0');
  return bytes;
}

constexpr std::size_t kSlots = 3;

class Session {
public:
  explicit Session(FuzzedDataProvider &input) : input(input) {}

  void run() {
    while (input.remaining_bytes() > 0) {
      step();
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
      destroy(i);
    }
  }

private:
  enum class Operation {
    kFromCString,
    kDefault,
    kCopy,
    kAssign,
    kConcatenate,
    kRead,
    kWrite,
    kInsert,
    kDestroy,
    kMaxValue = kDestroy
  };

  // Compares what was written to std::cout since the last take with \p lines.
  void expectTrace(const Lines &lines, const char *operation) {
    std::string expected;
    for (const std::string &line : lines) {
      expected += line;
    }
    if (captured.takeText() != expected) {
      fail(std::string("trace of ") + operation);
    }
  }

  // Reads the whole String through the constant subscript, terminator's slot
  // included, and compares it with the model. The reads' trace is discarded.
  void expectHolds(const String &s, const Model &m) {
    check(s.getCharCount() == m.chars.size(), "count");
    for (std::uint16_t i = 0; i < s.getCharCount(); ++i) {
      if (s[i] != m.chars[i]) {
        fail("character " + std::to_string(i));
      }
    }
    check(s[s.getCharCount()] == m.slot, "terminator's slot");
    captured.takeText();
  }

  std::size_t pickSlot() {
    return input.ConsumeIntegralInRange<std::size_t>(0, kSlots - 1);
  }

  // A live slot, constructing it first if it is empty.
  std::size_t pickLiveSlot() {
    const std::size_t i = pickSlot();
    if (!strings[i]) {
      constructDefault(i);
    }
    return i;
  }

  // Puts a default-constructed String into the empty slot \p i.
  void constructDefault(std::size_t i) {
    strings[i].emplace();
    models[i] = Model{};
    expectTrace({trace::kDefault}, "default constructor");
  }

  void destroy(std::size_t i) {
    if (strings[i]) {
      strings[i].reset();
      expectTrace({trace::kDestructor}, "destructor");
    }
  }

  void step() {
    switch (input.ConsumeEnum<Operation>()) {
    case Operation::kFromCString:
      constructFromCString();
      break;
    case Operation::kDefault:
      constructDefaultAnew();
      break;
    case Operation::kCopy:
      copy();
      break;
    case Operation::kAssign:
      assign();
      break;
    case Operation::kConcatenate:
      concatenate();
      break;
    case Operation::kRead:
      read();
      break;
    case Operation::kWrite:
      write();
      break;
    case Operation::kInsert:
      insert();
      break;
    case Operation::kDestroy:
      destroy(pickSlot());
      break;
    }
  }

  // Replaces a slot's String with one built from a C string.
  void constructFromCString() {
    const std::size_t i = pickSlot();
    const std::string bytes = cStringBytes(input);
    destroy(i);
    strings[i].emplace(bytes.c_str());
    models[i] = modelFromCString(bytes);
    expectTrace({trace::kFromCString}, "constructor from a C string");
    expectHolds(*strings[i], models[i]);
  }

  // Replaces a slot's String with a default-constructed one.
  void constructDefaultAnew() {
    const std::size_t i = pickSlot();
    destroy(i);
    constructDefault(i);
    expectHolds(*strings[i], models[i]);
  }

  // Copies a String into a local one that then dies; the original must be
  // unchanged. A copy gets a fresh terminator whatever the original's slot.
  void copy() {
    const std::size_t from = pickLiveSlot();
    const Model model{models[from].chars, '\0'};
    {
      const String copy(*strings[from]);
      expectTrace(
          expected_trace::withConstReads(trace::kCopy, model.chars.size()),
          "copy constructor");
      expectHolds(copy, model);
    }
    expectTrace({trace::kDestructor}, "destructor of the copy");
    expectHolds(*strings[from], models[from]);
  }

  // Assigns one slot's String to another's, or to itself, which reads
  // nothing and changes nothing.
  void assign() {
    const std::size_t to = pickLiveSlot();
    const std::size_t from = pickLiveSlot();
    *strings[to] = *strings[from];
    if (to == from) {
      expectTrace({trace::kAssignment}, "self-assignment");
    } else {
      models[to] = Model{models[from].chars, '\0'};
      expectTrace(expected_trace::withConstReads(trace::kAssignment,
                                                 models[to].chars.size()),
                  "assignment");
    }
    expectHolds(*strings[to], models[to]);
  }

  // Concatenates two slots' Strings, which may be the same one, into a
  // local result that then dies; the count wraps at 16 bits.
  void concatenate() {
    const std::size_t left = pickLiveSlot();
    const std::size_t right = pickLiveSlot();
    const std::string &a = models[left].chars;
    const std::string &b = models[right].chars;
    const Model model{(a + b).substr(0, low16(a.size() + b.size())), '\0'};
    {
      const String result = *strings[left] + *strings[right];
      expectTrace(expected_trace::concatenation(a.size(), b.size()),
                  "concatenation");
      expectHolds(result, model);
    }
    expectTrace({trace::kDestructor}, "destructor of the result");
    expectHolds(*strings[left], models[left]);
    expectHolds(*strings[right], models[right]);
  }

  // Reads one character through either subscript, at any offset.
  void read() {
    const std::size_t i = pickLiveSlot();
    const auto offset = input.ConsumeIntegral<std::uint16_t>();
    if (input.ConsumeBool()) {
      const String &s = *strings[i];
      check(s[offset] == modelAt(models[i], offset), "constant subscript");
      expectTrace({trace::kConstSubscript}, "constant subscript");
    } else {
      check((*strings[i])[offset] == modelAt(models[i], offset),
            "non-constant subscript");
      expectTrace({trace::kSubscript}, "non-constant subscript");
    }
  }

  // Writes one character through the non-constant subscript, at any offset.
  void write() {
    const std::size_t i = pickLiveSlot();
    const auto offset = input.ConsumeIntegral<std::uint16_t>();
    const char c = input.ConsumeIntegral<char>();
    (*strings[i])[offset] = c;
    modelAt(models[i], offset) = c;
    expectTrace({trace::kSubscript}, "non-constant subscript");
    expectHolds(*strings[i], models[i]);
  }

  // Inserts a String into a stream with a chosen width, fill and adjustment:
  // it must print as the model says, reset the width and write no trace.
  void insert() {
    const std::size_t i = pickLiveSlot();
    const auto width = input.ConsumeIntegralInRange<std::streamsize>(0, 300);
    const char fill = input.ConsumeIntegral<char>();
    constexpr std::array<std::ios_base::fmtflags, 4> kAdjustments{
        std::ios_base::left, std::ios_base::right, std::ios_base::internal,
        std::ios_base::fmtflags{}};
    const std::ios_base::fmtflags adjust = input.PickValueInArray(kAdjustments);
    std::ostringstream out;
    out.fill(fill);
    out.width(width);
    out.setf(adjust, std::ios_base::adjustfield);
    out << *strings[i];
    check(out.str() == modelPrinted(models[i], width, fill, adjust),
          "stream insertion");
    check(out.width() == 0, "width reset after insertion");
    expectTrace({}, "stream insertion");
  }

  FuzzedDataProvider &input;
  TraceCapture captured;
  std::array<std::optional<String>, kSlots> strings;
  std::array<Model, kSlots> models;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  FuzzedDataProvider input(data, size);
  Session(input).run();
  return 0;
}
