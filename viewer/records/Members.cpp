#include "records/Members.h"

#include <traced_string/TraceLines.h>

namespace viewer {

namespace trace = traced_string::trace;

const std::array<MemberInfo, kMemberCount> &members() {
  // The UTF-8 texts are written out in the source, which every supported
  // compiler reads as UTF-8; the GBK bytes come from the library's header.
  static const std::array<MemberInfo, kMemberCount> table{{
      {Member::constructor, trace::kFromCString, "构造函数", "constructor"},
      {Member::default_constructor, trace::kDefault, "默认构造函数",
       "default constructor"},
      {Member::length_constructor, trace::kLength,
       "带一个无符号短整型参数的构造函数", "length constructor"},
      {Member::copy_constructor, trace::kCopy, "复制构造函数执行...",
       "copy constructor"},
      {Member::destructor, trace::kDestructor, "析构函数执行...", "destructor"},
      {Member::subscript, trace::kSubscript, "operator[]执行", "operator[]"},
      {Member::const_subscript, trace::kConstSubscript, "operator[]const执行",
       "operator[] const"},
      {Member::assignment, trace::kAssignment, "operator=执行...", "operator="},
      {Member::concatenation, trace::kConcatenation, "operator+执行...",
       "operator+"},
  }};
  return table;
}

const MemberInfo &infoOf(Member member) {
  return members()[static_cast<std::size_t>(member)];
}

std::optional<Member> memberNamed(std::string_view recordName) {
  for (const MemberInfo &info : members()) {
    if (recordName == traced_string::records::nameOf(info.member)) {
      return info.member;
    }
  }
  return std::nullopt;
}

} // namespace viewer
