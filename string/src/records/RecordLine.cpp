#include "records/RecordLine.h"

#include "records/JsonText.h"

namespace traced_string::records {

namespace {

/// How many of a String's characters a record keeps; "count" always gives
/// the whole number.
constexpr std::size_t kCharsKept = 64;

/// Appends ,"stack":[[module,"0x..."],...]. The frames are formatted in
/// place, in room made at the end of \p out for the longest stack, and the
/// room left over is given back.
void appendStack(std::string &out, const ResolvedStack &stack) {
  constexpr std::size_t kFrameText = 3 * sizeof(unsigned) + kAddressText + 4;
  const std::size_t start = out.size();
  out.resize(start + kStackDepth * kFrameText + 16);
  char *const text = out.data() + start;
  char *end = putText(text, ",\"stack\":[");
  for (std::size_t i = 0; i < stack.depth; ++i) {
    end = putText(end, i == 0 ? "[" : ",[");
    end = putText(putDigits<10>(end, stack.frames[i].module), ",");
    end = putText(putAddress(end, stack.frames[i].address), "]");
  }
  end = putText(end, "]");
  out.resize(start + static_cast<std::size_t>(end - text));
}

} // namespace

void appendModuleLine(std::string &out, long pid, unsigned id,
                      std::string_view path) {
  out += "{\"kind\":\"module\"";
  appendNumber(out, "pid", static_cast<std::uintptr_t>(pid));
  appendNumber(out, "id", id);
  out += ",\"path\":";
  appendChars(out, path);
  out += "}\n";
}

void appendRecord(std::string &out, const Call &call,
                  const RecordNumbers &numbers, const ResolvedStack &stack,
                  const Modules &modules) {
  out += "{\"seq\":";
  appendDigits<10>(out, numbers.seq);
  appendNumber(out, "pid", static_cast<std::uintptr_t>(numbers.pid));
  out += ",\"member\":\"";
  out += nameOf(call.member);
  out += '"';
  appendNumber(out, "object", numbers.object);
  if (call.other != nullptr) {
    appendNumber(out, "other", numbers.other);
  }
  appendNumber(out, "count", call.chars.size());
  out += ",\"chars\":";
  appendChars(out, call.chars.substr(0, kCharsKept));
  if (call.member == Member::concatenation) {
    appendNumber(out, "other_count", call.otherChars.size());
    out += ",\"other_chars\":";
    appendChars(out, call.otherChars.substr(0, kCharsKept));
  }
  if (call.offset >= 0) {
    appendNumber(out, "offset", static_cast<std::uintptr_t>(call.offset));
  }
  if (call.unwinding) {
    out += ",\"unwinding\":true";
  }
  // A constructor's caller, once more as the first records had it.
  if (isConstructor(call.member) && stack.depth > 0 &&
      stack.frames[0].index == 0) {
    out += ",\"module\":";
    appendChars(out, modules.pathOf(stack.frames[0].module));
    out += ",\"address\":";
    appendAddress(out, stack.frames[0].address);
  }
  if (stack.depth > 0) {
    appendStack(out, stack);
  }
  out += "}\n";
}

} // namespace traced_string::records
