// The run records' vocabulary: the traced types and members, the name each
// has in a record, the trace line a member writes, and what the call means
// to the Strings it involves. The library writes records with these names; a
// reader (such as traced-string-view) reads them with the same table.
//
// The record format itself (one JSON object per line) is described in
// docs/run-records.md in the source tree; it only ever gains fields.
#ifndef TRACED_STRING_RECORDFORMAT_H
#define TRACED_STRING_RECORDFORMAT_H

#include "traced_string/TraceLines.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace traced_string::records {

/// The traced members, in the order of the table below.
enum class Member : unsigned char {
  constructor,         ///< from a C string
  default_constructor, ///< the empty String
  length_constructor,  ///< n NUL characters, for operator+
  copy_constructor,
  destructor,
  subscript,       ///< the non-constant operator[]
  const_subscript, ///< the constant operator[]
  assignment,
  concatenation,
  move_constructor, ///< MovableString's
  move_assignment,  ///< MovableString's
};

/// The traced types. A record names a MovableString's type; a record that
/// names none is a String's.
enum class Type : unsigned char { string, movableString };

/// The type's name in a record's "type" field.
constexpr std::string_view typeName(Type type) {
  return type == Type::string ? "String" : "MovableString";
}

/// What a call means to a String it involves.
enum class Role : unsigned char {
  none,       ///< the call involves no such String
  built,      ///< it is built by the call
  copiedFrom, ///< its characters are read by a copy or an assignment
  movedFrom,  ///< its buffer is taken by a move, leaving it empty
  assignedTo, ///< its characters are replaced
  operand,    ///< an operand of operator+
  read,       ///< one of its characters is reached through operator[]
  destroyed,  ///< its destructor runs
};

/// One traced member as the records know it.
struct MemberFormat {
  Member member;
  std::string_view recordName; ///< the record's "member" field
  std::string_view traceLine;  ///< the GBK trace line, its line feed included
  Role self;                   ///< the String whose member runs ("object")
  Role other;                  ///< the record's "other" String, if any
};

/// Every traced member, in the order of the enumeration. Internal linkage
/// (constexpr, not inline), for the reason TraceLines.h gives.
constexpr MemberFormat kMembers[] = {
    {Member::constructor, "constructor", trace::kFromCString, Role::built,
     Role::none},
    {Member::default_constructor, "default_constructor", trace::kDefault,
     Role::built, Role::none},
    {Member::length_constructor, "length_constructor", trace::kLength,
     Role::built, Role::none},
    {Member::copy_constructor, "copy_constructor", trace::kCopy, Role::built,
     Role::copiedFrom},
    {Member::destructor, "destructor", trace::kDestructor, Role::destroyed,
     Role::none},
    {Member::subscript, "subscript", trace::kSubscript, Role::read, Role::none},
    {Member::const_subscript, "const_subscript", trace::kConstSubscript,
     Role::read, Role::none},
    {Member::assignment, "assignment", trace::kAssignment, Role::assignedTo,
     Role::copiedFrom},
    {Member::concatenation, "concatenation", trace::kConcatenation,
     Role::operand, Role::operand},
    {Member::move_constructor, "move_constructor", trace::kMove, Role::built,
     Role::movedFrom},
    {Member::move_assignment, "move_assignment", trace::kMoveAssignment,
     Role::assignedTo, Role::movedFrom},
};

/// How many members are traced.
constexpr std::size_t kMemberCount = std::size(kMembers);

/// The table's entry for \p member.
constexpr const MemberFormat &formatOf(Member member) {
  return kMembers[static_cast<std::size_t>(member)];
}

/// The member's name in the records: "constructor", "copy_constructor", ...
constexpr std::string_view nameOf(Member member) {
  return formatOf(member).recordName;
}

/// Whether \p member builds a new String (and gives it a new number).
constexpr bool isConstructor(Member member) {
  return formatOf(member).self == Role::built;
}

/// Whether \p member is one of the two subscripts.
constexpr bool isSubscript(Member member) {
  return formatOf(member).self == Role::read;
}

namespace detail {
/// Whether each row of the table is at its member's place in the
/// enumeration. (A member left out of the table is caught where the viewer
/// names each member in a switch without a default, and by its test of
/// every member.)
constexpr bool tableInOrder() {
  for (std::size_t i = 0; i < kMemberCount; ++i) {
    if (static_cast<std::size_t>(kMembers[i].member) != i) {
      return false;
    }
  }
  return true;
}
/// Whether every row names its member in the records and its trace line,
/// each ending in a line feed.
constexpr bool rowsFilledIn() {
  for (std::size_t i = 0; i < kMemberCount; ++i) {
    const std::string_view line = kMembers[i].traceLine;
    if (kMembers[i].recordName.empty() || line.empty() || line.back() != '\n') {
      return false;
    }
  }
  return true;
}
} // namespace detail
static_assert(detail::tableInOrder(),
              "kMembers must list the members in the order of the "
              "enumeration Member, each once, at its own place");
static_assert(detail::rowsFilledIn(),
              "each row of kMembers needs its record name and its trace "
              "line, ending in a line feed");

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDFORMAT_H
