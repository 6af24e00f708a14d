#include "records/RecordLine.h"

#include "records/JsonText.h"

#include <cstring>

namespace traced_string::records {

namespace {

/// The most bytes a record takes but for its strings: its keys and
/// punctuation, its type included (under 230 bytes), nine numbers and an
/// address, the process's and the thread's fields, and the longest stack, a
/// comma after each frame.
constexpr std::size_t kRecordRoom =
    512 + 16 + 2 * sizeof(FieldsText::bytes) + kStackDepth * (kFrameRoom + 1);

/// Writes \p fields at \p out; gives the end. The whole of their fixed
/// room is copied, and what lies past their length is written over next.
char *putFields(char *out, const FieldsText &fields) {
  std::memcpy(out, fields.bytes, sizeof fields.bytes);
  return out + fields.length;
}

/// Writes ,"stack":[[module,"0x..."],...] at \p out; gives the end. A
/// stack whose text is made has it copied whole.
char *putStack(char *out, const ResolvedStack &stack) {
  if (stack.text.length != 0) {
    std::memcpy(out, stack.text.bytes, stack.text.length);
    return out + stack.text.length;
  }
  char *end = putText(out, ",\"stack\":[");
  for (std::size_t i = 0; i < stack.depth; ++i) {
    if (i != 0) {
      *end++ = ',';
    }
    // The whole of the text's fixed room is copied, a copy of constant
    // size, and what lies past its length is written over next: the room
    // made holds a full one for every frame.
    const FrameText &text = stack.frames[i].text;
    std::memcpy(end, text.bytes, sizeof text.bytes);
    end += text.length;
  }
  return putText(end, "]");
}

/// Makes room for \p room bytes at the end of \p out, has \p put write
/// there, given where to start and giving where it ended, and keeps what it
/// wrote.
template <typename Put>
void appendWith(LineBuffer &out, std::size_t room, const Put &put) {
  out.keep(put(out.makeRoom(room)));
}

} // namespace

void makeText(Frame &frame) {
  char *const first = frame.text.bytes;
  char *end = putText(putDigits<10>(putText(first, "["), frame.module), ",");
  end = putText(putAddress(end, frame.address), "]");
  frame.text.length = static_cast<std::uint8_t>(end - first);
}

void makeText(ResolvedStack &stack) {
  stack.text.length = 0;
  if (stack.depth > 0) {
    stack.text.length = static_cast<std::size_t>(
        putStack(stack.text.bytes, stack) - stack.text.bytes);
  }
}

FieldsText processFields(long pid, std::uint32_t recorder) {
  FieldsText text;
  char *const end =
      putNumber(putNumber(text.bytes, "pid", static_cast<std::uintptr_t>(pid)),
                "recorder", recorder);
  text.length = static_cast<std::uint8_t>(end - text.bytes);
  return text;
}

FieldsText threadField(long thread) {
  FieldsText text;
  text.length = static_cast<std::uint8_t>(
      putNumber(text.bytes, "thread", static_cast<std::uintptr_t>(thread)) -
      text.bytes);
  return text;
}

void appendModuleLine(LineBuffer &out, const FieldsText &process, unsigned id,
                      std::string_view path) {
  appendWith(out, 128 + charsRoom(path.size()), [&](char *at) {
    at = putFields(putText(at, "{\"kind\":\"module\""), process);
    at = putNumber(at, "id", id);
    return putText(putChars(putText(at, ",\"path\":"), path), "}\n");
  });
}

void appendRecord(LineBuffer &out, const Call &call,
                  const RecordNumbers &numbers, const ResolvedStack &stack,
                  const Modules &modules) {
  // A constructor's caller, once more as the first records had it.
  const bool named = isConstructor(call.member) && stack.depth > 0 &&
                     stack.frames[0].index == 0;
  const std::string_view module =
      named ? modules.pathOf(stack.frames[0].module) : std::string_view{};
  const std::string_view chars = call.chars.substr(0, kCharsKept);
  const std::string_view otherChars = call.otherChars.substr(0, kCharsKept);
  const std::size_t room = kRecordRoom + charsRoom(chars.size()) +
                           charsRoom(otherChars.size()) +
                           charsRoom(module.size());
  appendWith(out, room, [&](char *at) {
    at = putDigits<10>(putText(at, "{\"seq\":"), numbers.seq);
    at = putFields(at, *numbers.process);
    if (numbers.thread != nullptr) {
      at = putFields(at, *numbers.thread);
    }
    at = putText(putText(putText(at, ",\"member\":\""), nameOf(call.member)),
                 "\"");
    // A String's records name no type, as before there were others.
    if (call.type != Type::string) {
      at = putText(putText(putText(at, ",\"type\":\""), typeName(call.type)),
                   "\"");
    }
    at = putNumber(at, "object", numbers.object);
    if (call.other != nullptr) {
      at = putNumber(at, "other", numbers.other);
    }
    at = putNumber(at, "count", numbers.count);
    at = putChars(putText(at, ",\"chars\":"), chars);
    if (call.member == Member::concatenation) {
      at = putNumber(at, "other_count", numbers.otherCount);
      at = putChars(putText(at, ",\"other_chars\":"), otherChars);
    }
    if (call.offset >= 0) {
      at = putNumber(at, "offset", static_cast<std::uintptr_t>(call.offset));
    }
    if (call.unwinding) {
      at = putText(at, ",\"unwinding\":true");
    }
    if (named) {
      at = putChars(putText(at, ",\"module\":"), module);
      at = putAddress(putText(at, ",\"address\":"), stack.frames[0].address);
    }
    if (stack.depth > 0) {
      at = putStack(at, stack);
    }
    return putText(at, "}\n");
  });
}

} // namespace traced_string::records
