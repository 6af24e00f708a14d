// The nine traced members as the viewer knows them: the name a run record
// gives each, the trace line it writes (GBK, as the program prints it), that
// line in UTF-8, and a short English gloss.
#ifndef TRACED_STRING_VIEWER_MEMBERS_H
#define TRACED_STRING_VIEWER_MEMBERS_H

#include <traced_string/RecordFormat.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace viewer {

using traced_string::records::isConstructor;
using traced_string::records::isSubscript;
using traced_string::records::kMemberCount;
using traced_string::records::Member;

struct MemberInfo {
  Member member;
  std::string_view gbkLine;  ///< the trace line, line feed included
  std::string_view utf8Text; ///< the same line in UTF-8, no line feed
  std::string_view gloss;    ///< what it means, in English
};

/// All of them, in the order of the enumeration.
const std::array<MemberInfo, kMemberCount> &members();

const MemberInfo &infoOf(Member member);

/// The member a run record names, if it is one of the nine.
std::optional<Member> memberNamed(std::string_view recordName);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_MEMBERS_H
