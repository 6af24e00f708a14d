#include "records/Members.h"

#include <algorithm>
#include <iterator>

namespace viewer {

std::string_view utf8TraceText(Member member) {
  // Written out in UTF-8, which every supported compiler reads; the GBK
  // bytes the program prints are the library's (traced_string/TraceLines.h).
  // No default: a member added to the enumeration must be added here.
  switch (member) {
  case Member::constructor:
    return "构造函数";
  case Member::default_constructor:
    return "默认构造函数";
  case Member::length_constructor:
    return "带一个无符号短整型参数的构造函数";
  case Member::copy_constructor:
    return "复制构造函数执行...";
  case Member::destructor:
    return "析构函数执行...";
  case Member::subscript:
    return "operator[]执行";
  case Member::const_subscript:
    return "operator[]const执行";
  case Member::assignment:
    return "operator=执行...";
  case Member::concatenation:
    return "operator+执行...";
  case Member::move_constructor:
    return "移动构造函数执行...";
  case Member::move_assignment:
    return "移动赋值执行...";
  }
  return {};
}

std::optional<Member> memberNamed(std::string_view recordName) {
  const auto &formats = traced_string::records::kMembers;
  const auto *found = std::find_if(
      std::begin(formats), std::end(formats),
      [&](const auto &format) { return format.recordName == recordName; });
  return found == std::end(formats) ? std::nullopt
                                    : std::optional<Member>(found->member);
}

std::optional<Type> typeNamed(std::string_view recordName) {
  for (const Type type : {Type::string, Type::movableString}) {
    if (typeName(type) == recordName) {
      return type;
    }
  }
  return std::nullopt;
}

} // namespace viewer
