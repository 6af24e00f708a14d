// Demangled names read into their parts, as g++'s and clang++'s debug
// information and the demangler spell them.
#include "text/DemangledName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace viewer;

/// \p part as written: "vector<int>".
std::string spelled(const NamePart &part) {
  // No argument list and an empty one are different: the first adds nothing, the second "<>". The
  // arguments keep a space at their end, so "String, std::allocator<String> " is closed as "> >",
  // just as the name was written.
  return part.name +
         (part.templateArguments ? "<" + *part.templateArguments + ">" : "");
}

TEST(ViewerDemangledName, ReadsEachPartOfAName) {
  const struct {
    const char *text;
    // Empty where the name is spelled without one. A space alone does not mark a return type:
    // "operator new" and "operator bool" keep theirs within the name.
    const char *returnType;
    const char *scope; ///< its parts spelled, separated by " | "
    // The last part with its template arguments. The signs of an operator have to be told from the
    // bracket that opens its arguments: "operator<<int>" here is operator< with the argument int,
    // written "operator< <int>" in the full name.
    const char *own;
    const char *parameters; ///< nullptr: no parameter list
    const char *qualifiers;
  } cases[] = {
      {"std::vector<String, std::allocator<String> >::push_back(String "
       "const&)",
       "", "std | vector<String, std::allocator<String> >", "push_back",
       "String const&", ""},
      {"Dog::clone() const", "", "Dog", "clone", "", "const"},
      {"String::~String()", "", "String", "~String", "", ""},
      {"(anonymous namespace)::byValue(String)", "", "(anonymous namespace)",
       "byValue", "String", ""},
      {"void apply<int>(std::function<void (int)> const&)", "void", "",
       "apply<int>", "std::function<void (int)> const&", ""},
      {"std::__1::enable_if<true, void>::type std::__1::swap<String>(String&, "
       "String&)",
       "std::__1::enable_if<true, void>::type", "std | __1", "swap<String>",
       "String&, String&", ""},
      {"main::{lambda()#1}::operator()() const", "", "main | {lambda()#1}",
       "operator()", "", "const"},
      {"std::function<void ()>::operator()() const", "",
       "std | function<void ()>", "operator()", "", "const"},
      {"String::operator=(String&&) &&", "", "String", "operator=", "String&&",
       "&&"},
      {"std::ostream& std::operator<< <std::char_traits<char> >(std::ostream&, "
       "char const*)",
       "std::ostream&", "std", "operator<<<std::char_traits<char> >",
       "std::ostream&, char const*", ""},
      {"bool std::operator< <int>(int const&, int const&)", "bool", "std",
       "operator<<int>", "int const&, int const&", ""},
      {"std::variant<String, int>& std::variant<String, int>::operator=<int>"
       "(int&&)",
       "std::variant<String, int>&", "std | variant<String, int>",
       "operator=<int>", "int&&", ""},
      {"operator new(unsigned long)", "", "", "operator new", "unsigned long",
       ""},
      {"Box::operator bool() const", "", "Box", "operator bool", "", "const"},
      {"std::map<int, int, std::less<int> >", "", "std",
       "map<int, int, std::less<int> >", nullptr, ""},
      {"main", "", "", "main", nullptr, ""},
      {"", "", "", "", nullptr, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const DemangledName read = readDemangledName(c.text);
    EXPECT_EQ(read.returnType, c.returnType);
    std::string scope;
    for (const NamePart &part : read.scope) {
      // Joins the parts from the outermost inwards, so a wrong split or a wrong order shows in the
      // text.
      scope += (scope.empty() ? "" : " | ") + spelled(part);
    }
    EXPECT_EQ(scope, c.scope);
    EXPECT_EQ(spelled(read.own), c.own);
    // Checked apart from the text, because "main" without a list and "String::~String()" with an
    // empty one would otherwise look alike below.
    EXPECT_EQ(read.parameters.has_value(), c.parameters != nullptr);
    EXPECT_EQ(read.parameters.value_or(""), c.parameters ? c.parameters : "");
    EXPECT_EQ(read.qualifiers, c.qualifiers);
  }
}

// A member function's class, with its template arguments, and its own
// name: what tells a container's work.
TEST(ViewerDemangledName, NamesAMembersClassAndTheNameWithoutArguments) {
  // Only commas outside nested brackets separate arguments, so the pair stays whole and three
  // arguments result, not four. The space at the end is dropped.
  EXPECT_EQ(templateArgumentsOf("int, std::pair<int const, String>, "
                                "std::less<int> "),
            (std::vector<std::string>{"int", "std::pair<int const, String>",
                                      "std::less<int>"}));
  // An empty list gives no arguments, not one empty argument.
  EXPECT_TRUE(templateArgumentsOf("").empty());
  const DemangledName member = readDemangledName(
      "std::vector<String, std::allocator<String> >::_M_realloc_insert<String "
      "const&>(__gnu_cxx::__normal_iterator<String*, std::vector<String, "
      "std::allocator<String> > >, String const&)");
  // The parts are std and vector. The check stops the test if that fails, before the last part is
  // read.
  ASSERT_EQ(member.scope.size(), 2U);
  EXPECT_EQ(member.scope.back().name, "vector");
  // Unlike the split arguments above, the text as a whole keeps the space at its end.
  EXPECT_EQ(member.scope.back().templateArguments,
            "String, std::allocator<String> ");
  EXPECT_EQ(member.own.name, "_M_realloc_insert");
  // Leaves out the arguments of the class and of the function, and the parameter list as well, but
  // keeps the scope.
  EXPECT_EQ(member.withoutTemplateArguments(),
            "std::vector::_M_realloc_insert");
  EXPECT_FALSE(member.inLambda());
  // An operator's template arguments are not part of its name.
  EXPECT_EQ(
      readDemangledName("std::variant<String, int>::operator=<int>(int&&)")
          .withoutTemplateArguments(),
      "std::variant::operator=");
  // The lambda is found among the enclosing parts; the name itself is only operator().
  EXPECT_TRUE(
      readDemangledName("main::{lambda()#1}::operator()() const").inLambda());
  // Here the lambda is the outermost part, and the parentheses inside its braces must not be taken
  // for the parameter list.
  EXPECT_TRUE(
      readDemangledName("{lambda(int)#2}::operator()(int) const").inLambda());
}

} // namespace
