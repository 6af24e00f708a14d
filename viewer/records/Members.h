// The traced members as the viewer reads them: the member a record names,
// the type it names, and the trace line each member writes, in UTF-8 for the
// terminal and the page.
// What each member means to its Strings is in the records' own table
// (traced_string/RecordFormat.h); what the views call it, in Wording.
#ifndef TRACED_STRING_VIEWER_MEMBERS_H
#define TRACED_STRING_VIEWER_MEMBERS_H

#include <traced_string/RecordFormat.h>

#include <optional>
#include <string_view>

namespace viewer {

using traced_string::records::formatOf;
using traced_string::records::isConstructor;
using traced_string::records::isSubscript;
using traced_string::records::kMemberCount;
using traced_string::records::Member;
using traced_string::records::Type;
using traced_string::records::typeName;

/// The trace line \p member writes, in UTF-8, without its line feed.
std::string_view utf8TraceText(Member member);

/// The member a run record names, if it is one of those traced.
std::optional<Member> memberNamed(std::string_view recordName);

/// The type a run record's "type" field names, if it is one of those traced.
std::optional<Type> typeNamed(std::string_view recordName);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_MEMBERS_H
