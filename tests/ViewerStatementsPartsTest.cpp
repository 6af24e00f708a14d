// The statements' parts, in-process: the
// statement chosen among a call's frames, and the source files' lines. No
// program runs here.
#include "model/RunBuilder.h"
#include "statements/DwarfFrames.h"
#include "statements/LibraryCalls.h"
#include "statements/SourceFiles.h"
#include "statements/Statements.h"
#include "statements/Symbolizer.h"
#include "views/Wording.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace viewer;

/// A frame of \p function at \p file:\p line, declared by \p declaredBy.
SourceFrame at(const char *function, const char *file, unsigned line,
               const char *declaredBy = "") {
  // The fields not set here, compilerWritten and loop among them, stay as SourceFrame itself
  // leaves them. A test that needs them sets them on the returned frame, as written() and inLoop
  // do.
  SourceFrame frame;
  frame.function = function;
  frame.file = file;
  frame.line = line;
  frame.declaredBy = declaredBy;
  return frame;
}

/// A frame of a member of \p declaredBy that the compiler wrote, at \p line
/// of /w/pa.cpp, as the debug information tells.
SourceFrame written(const char *function, unsigned line,
                    const char *declaredBy) {
  // The file is fixed, so a frame made here names /w/pa.cpp even among frames of zoo.cpp further
  // down. That does no harm while the frame is passed over, as its file then appears in no
  // expected text.
  SourceFrame frame = at(function, "/w/pa.cpp", line, declaredBy);
  frame.compilerWritten = true;
  return frame;
}

// Frames are listed innermost first, and the statement expected is the innermost one that is the
// program's own. Lying below the folder /w is not what makes it so: /w/string/src/String.cpp is
// passed over, while /elsewhere/x.cpp is accepted and named by its whole path.
TEST(ViewerStatements, PlacesACallInTheProgramsOwnCode) {
  // Stands in for the files on disk and answers by line number, whatever the file. So
  // /elsewhere/x.cpp:3 falls to the default and gives "  }", expected as "}" once the indentation
  // is trimmed.
  const SourceLines source = [](const std::string &file,
                                unsigned line) -> std::optional<std::string> {
    if (file.rfind("./", 0) == 0) {
      return std::nullopt; // a system library's, not installed
    }
    switch (line) {
    case 6:
      return "struct Person {";
    case 7:
      return "class Book : public Item {";
    // The frame at this line carries no compilerWritten mark, so the source text is all that tells
    // that the destructor is defaulted. The uneven spacing and the trailing comment check that
    // this does not hang on one exact spelling.
    case 8:
      return "  virtual ~Animal() =default; // nothing to do";
    case 14:
      return "  Person twin = ada; // a copy";
    case 20:
      return "    results.push_back(pick(i));";
    // The // inside the string literal starts no comment, and the real comment is a block one.
    // What is left has to lose the space before that comment too, giving String s("//"); and no
    // more.
    case 30:
      return "  String s(\"//\"); /* a block comment */";
    // The escaped quote must not end the string, or the text would be cut at the first //. The
    // quote in the character literal must not open a string either, or the last // would count as
    // quoted and the trailing comment would stay.
    case 31:
      return "  f(\"a \\\" // b\", '\"'); // end";
    // There is no comment to remove here, so the text must come back whole but for its
    // indentation. A slash in a character literal, or an escaped apostrophe taken for the closing
    // one, could upset the scan.
    case 32:
      return "  g('/', '\\'', \"x\");";
    default:
      return "  }";
    }
  };
  const struct {
    const char *name;
    // Innermost first: the front is the function that ran, and the back is the outermost caller.
    std::vector<SourceFrame> frames;
    const char *file; ///< empty: no statement
    unsigned line;
    // The class whose compiler-written member was passed over on the way to the statement, or
    // empty if there was none. With two nested, the innermost counts: Item's copy inside Book's
    // gives Item.
    const char *memberOf;
    const char *text;
  } cases[] = {
      {"through the standard library",
       {at("String::String(String const&)", "/w/string/src/String.cpp", 40),
        at("void std::_Construct<String>()",
           "/usr/include/c++/12/bits/stl_construct.h", 119),
        at("std::vector<String>::push_back(String&&)",
           "/usr/include/c++/12/bits/stl_vector.h", 1294),
        at("main", "/w/pa.cpp", 20)},
       "pa.cpp",
       20,
       "",
       "results.push_back(pick(i));"},
      {"through a copy the compiler wrote",
       {written("Person::Person(Person const&)", 6, "Person"),
        at("main", "/w/pa.cpp", 14)},
       "pa.cpp",
       14,
       "Person",
       "Person twin = ada;"},
      {"through a destructor the compiler wrote",
       {written("Person::~Person()", 6, "Person"), at("main", "/w/pa.cpp", 20)},
       "pa.cpp",
       20,
       "Person",
       "results.push_back(pick(i));"},
      {"a base class's copy, inside the derived class's",
       {written("Item::Item(Item const&)", 7, "Item"),
        written("shop::Book::Book(shop::Book const&)", 7, "Book"),
        at("main", "/w/pa.cpp", 14)},
       "pa.cpp",
       14,
       "Item",
       "Person twin = ada;"},
      {"a special member written at a class head by the program",
       {at("shop::Book::operator=(shop::Book const&)", "/w/pa.cpp", 7),
        at("main", "/w/pa.cpp", 14)},
       "pa.cpp",
       7,
       "",
       "class Book : public Item {"},
      {"a destructor declared = default, which clang++ does not mark",
       {at("Animal::~Animal()", "/w/pa.cpp", 8, "Animal"),
        at("main", "/w/pa.cpp", 20)},
       "pa.cpp",
       20,
       "Animal",
       "results.push_back(pick(i));"},
      {"a block comment after the statement",
       {at("main", "/w/pa.cpp", 30)},
       "pa.cpp",
       30,
       "",
       "String s(\"//\");"},
      {"an escaped quote and a character literal",
       {at("main", "/w/pa.cpp", 31)},
       "pa.cpp",
       31,
       "",
       "f(\"a \\\" // b\", '\"');"},
      {"character literals that hold / and a quote",
       {at("main", "/w/pa.cpp", 32)},
       "pa.cpp",
       32,
       "",
       "g('/', '\\'', \"x\");"},
      {"outside the folder",
       {at("main", "/elsewhere/x.cpp", 3)},
       "/elsewhere/x.cpp",
       3,
       "",
       "}"},
      {"only system code",
       {at("std::f()", "/usr/include/x.h", 3)},
       "",
       0,
       "",
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The member is the plain constructor in all the cases, even those about copies and
    // destructors, so what differs between the results comes from the frames and the source text
    // alone.
    const auto statement =
        statementOf(c.frames, Member::constructor, "/w", source);
    // An empty file name in the table means that no statement is expected. The case has to end
    // here, because the ASSERT_TRUE below would fail and end the whole test, not just this case.
    if (*c.file == '\0') {
      EXPECT_FALSE(statement.has_value());
      continue;
    }
    // An assertion that returns from the test, since the lines below dereference the optional,
    // which is undefined when it is empty.
    ASSERT_TRUE(statement.has_value());
    EXPECT_EQ(statement->file, c.file);
    EXPECT_EQ(statement->line, c.line);
    EXPECT_EQ(statement->memberOf, c.memberOf);
    EXPECT_EQ(statement->text, c.text);
  }
}

// Outward from the statement, the program's own functions that led to it,
// with the words the view and the page say them in: the compiler's and the
// library's frames passed over, a file named only where it changes.
TEST(ViewerStatements, NamesTheOwnFunctionsThatLedToTheStatement) {
  // All the lines read alike, so the text cannot tell which function the compiler wrote. The
  // choice rests on the marks, the file paths and the function names.
  const SourceLines source = [](const std::string &,
                                unsigned) -> std::optional<std::string> {
    return "  f();";
  };
  // Of the eight frames, String's constructor is passed over and Animal's becomes the statement.
  // Beyond it, Dog's marked constructor and make_unique drop out, and so does the outermost frame,
  // although it lies in zoo.cpp. That leaves clone, run and main as the callers.
  const std::vector<SourceFrame> frames = {
      at("String::String(char const*)", "/w/string/src/String.cpp", 30),
      at("Animal::Animal(char const*)", "/w/zoo.cpp", 10, "Animal"),
      written("Dog::Dog(char const*)", 18, "Dog"),
      at("std::unique_ptr<Dog> std::make_unique<Dog>(char const*)",
         "/usr/include/c++/12/bits/unique_ptr.h", 1065),
      at("Dog::clone() const", "/w/zoo.cpp", 19, "Dog"),
      at("helpers::run(std::function<void ()> const&)", "/w/lib/run.cpp", 5),
      at("main", "/w/zoo.cpp", 28),
      at("_GLOBAL__sub_I_zoo", "/w/zoo.cpp", 40),
  };
  const auto statement = statementOf(frames, Member::constructor, "/w", source);
  ASSERT_TRUE(statement.has_value());
  EXPECT_EQ(statement->place(), "zoo.cpp:10");
  EXPECT_EQ(statement->function, "Animal::Animal(char const*)");
  // Empty although the frame of Animal's constructor has a declaredBy, because the program wrote
  // that constructor itself. Dog's compiler-written one lies outside the statement, so it does not
  // count here.
  EXPECT_EQ(statement->memberOf, "");
  ASSERT_EQ(statement->callers.size(), 3U);
  // The statement is in zoo.cpp, so clone() in the same file is shown as ":19" alone. The step to
  // lib/run.cpp names its file, and main names zoo.cpp again because the step before it was
  // elsewhere. Parameters shrink to (…), an empty list stays (), and class and namespace
  // qualifiers are dropped.
  EXPECT_EQ(callersText(*statement),
            "← :19 clone() ← lib/run.cpp:5 run(…) ← zoo.cpp:28 main");
  EXPECT_EQ(pathText(*statement), "zoo.cpp:10 Animal(…) ← :19 clone() ← "
                                  "lib/run.cpp:5 run(…) ← zoo.cpp:28 main");

  // Filled by hand with no callers. Both texts are then empty: a path with a single step says
  // nothing beyond the statement's own place, so not even pathText gives "zoo.cpp:28 main".
  Statement inMain;
  inMain.file = "zoo.cpp";
  inMain.line = 28;
  inMain.function = "main";
  EXPECT_EQ(callersText(inMain), "");
  EXPECT_EQ(pathText(inMain), "");
}

// A file is named relative to the current folder where that is short:
// below it, or a folder or two up; further away, by its whole path.
TEST(ViewerStatements, NamesAFileRelativeToTheCurrentFolderWhereThatIsShort) {
  const SourceLines source = [](const std::string &,
                                unsigned) -> std::optional<std::string> {
    return "  f();";
  };
  // Two folders up is the limit: from a/b, x.cpp is "../../x.cpp", but from a/b/c it would take
  // three steps and keeps its whole path. The workshop case checks that paths are compared by
  // whole folder names, since "/home/ada/work" is also a prefix of "/home/ada/workshop" by
  // characters.
  const struct {
    const char *directory;
    const char *file;
    const char *named;
  } cases[] = {
      {"/home/ada/work/build", "/home/ada/work/build/mine.cpp", "mine.cpp"},
      {"/home/ada/work/build", "/home/ada/work/demo/main.cpp",
       "../demo/main.cpp"},
      {"/home/ada/work/a/b", "/home/ada/work/x.cpp", "../../x.cpp"},
      {"/home/ada/work/a/b/c", "/home/ada/work/x.cpp", "/home/ada/work/x.cpp"},
      {"/home/ada/work", "/home/ada/workshop/y.cpp", "../workshop/y.cpp"},
      {"/home/ada/work", "/x.cpp", "/x.cpp"},
      {"/", "/x.cpp", "x.cpp"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    // The folder is passed in, not taken from the process, so the names expected do not depend on
    // where the test runs, and none of these paths needs to exist.
    const auto statement = statementOf(
        {at("main", c.file, 3)}, Member::constructor, c.directory, source);
    ASSERT_TRUE(statement.has_value());
    EXPECT_EQ(statement->file, c.named);
  }
}

// A statement written over several lines is found whole from any line the
// debug information gives it, by its parentheses and brackets.
TEST(ViewerStatements, FindsTheLinesAStatementIsWrittenOver) {
  const std::vector<std::string> file = {
      "int main() {",                                       // 1
      "  describe(Book{\"Ulysses\",",                       // 2
      "                \"Joyce\"});",                       // 3
      "  std::sort(v.begin(), v.end(),",                    // 4
      "            [](const String &a, const String &b) {", // 5
      "              return a[0] < b[0]; // (",             // 6
      "            });",                                    // 7
      "  f(\")\", ')');",                                   // 8
      "}",                                                  // 9
  };
  const SourceLines source = [&](const std::string &,
                                 unsigned line) -> std::optional<std::string> {
    if (line == 0 || line > file.size()) {
      return std::nullopt;
    }
    return file[line - 1];
  };
  const struct {
    unsigned line;
    unsigned first;
    unsigned last;
  } cases[] = {
      {2, 2, 3}, {3, 2, 3}, {4, 4, 7}, {6, 6, 6},    {7, 4, 7},
      {8, 8, 8}, {9, 9, 9}, {1, 1, 1}, {42, 42, 42},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(statementLines(source, "f.cpp", c.line),
              std::make_pair(c.first, c.last))
        << "line " << c.line;
  }
}

// The library's work is decided from the function the program's code
// called (the outermost of the library's frames), its class as the program
// used it, and what String's member does; under either standard library:
// GNU's, and LLVM's inside its std::__1 namespace.
TEST(ViewerStatements, TellsTheLibrarysWorkFromTheFunctionCalled) {
  // One path serves the frames of both libraries, GNU's included, so it cannot be what tells them
  // apart: the result has to come from the names of the functions and classes.
  const char *header = "/usr/include/c++/v1/vector";
  // declaredBy matters where the function's name comes bare, as in "emplace_back<char const*&>":
  // the class is then known from declaredBy alone. Where the name is fully qualified, some cases
  // leave it out.
  const auto in = [header](const char *function, const char *declaredBy = "") {
    return at(function, header, 1, declaredBy);
  };
  // The frames run innermost first, so the function that the program called is the last of them.
  // In the growth cases the inner frames still count: push_back with _M_realloc_insert beneath it
  // is growthCopies, while push_back alone is ownCopy.
  const struct {
    const char *what;
    std::vector<SourceFrame> frames;
    ElementCall element;
    LibraryWork work;
    // The name as a reader would write it, without template arguments, parameters or the
    // libraries' inner namespaces: std::__cxx11::list<...>::pop_back() becomes
    // std::list::pop_back. A destructor gives the class alone, and _Tuple_impl appears as
    // std::tuple.
    const char *function;
    // Filled where a growing vector set out to move its elements but copied them; "(anonymous
    // namespace)::Note" is then given as "Note". The default lets the other cases leave it out,
    // and they thereby expect it to be empty.
    const char *copiedElement = ""; ///< LibraryCall::element
  } cases[] = {
      {"GNU's push_back",
       {in("std::vector<String, std::allocator<String> >::push_back(String "
           "const&)")},
       ElementCall::copy,
       LibraryWork::ownCopy,
       "std::vector::push_back"},
      {"LLVM's push_back",
       {in("std::__1::vector<String, std::__1::allocator<String> "
           ">::push_back(String const&)")},
       ElementCall::copy,
       LibraryWork::ownCopy,
       "std::vector::push_back"},
      {"emplace_back builds in place",
       {in("void std::allocator_traits<std::allocator<String> >::construct<"
           "String, char const (&) [6]>(std::allocator<String>&, String*, "
           "char const (&) [6])",
           "allocator_traits<std::allocator<String> >"),
        in("String& std::vector<String, std::allocator<String> "
           ">::emplace_back<char const (&) [6]>(char const (&) [6])",
           "vector<String, std::allocator<String> >")},
       ElementCall::build,
       LibraryWork::builtInPlace,
       "std::vector::emplace_back"},
      {"a growing vector's copies",
       {in("String* std::__do_uninit_copy<String const*, String*>(String "
           "const*, String const*, String*)"),
        in("void std::vector<String, std::allocator<String> "
           ">::_M_realloc_insert<String const&>(__gnu_cxx::__normal_iterator<"
           "String*, std::vector<String, std::allocator<String> > >, String "
           "const&)",
           "vector<String, std::allocator<String> >"),
        in("std::vector<String, std::allocator<String> >::push_back(String "
           "const&)",
           "vector<String, std::allocator<String> >")},
       ElementCall::copy,
       LibraryWork::growthCopies,
       "std::vector::push_back"},
      {"a growing vector's moves, relocated",
       {in("void std::_Construct<MovableString, MovableString>(MovableString*, "
           "MovableString&&)"),
        in("std::__relocate_object_a<MovableString, MovableString, "
           "std::allocator<MovableString> >"),
        in("_M_realloc_insert<char const*&>",
           "vector<MovableString, std::allocator<MovableString> >"),
        in("emplace_back<char const*&>",
           "vector<MovableString, std::allocator<MovableString> >")},
       ElementCall::move,
       LibraryWork::growthMoves,
       "std::vector::emplace_back"},
      {"a growing vector copying what it asked to move, as g++ -O0 names it",
       {in("__do_uninit_copy<const (anonymous namespace)::Note*, (anonymous "
           "namespace)::Note*>"),
        in("__uninitialized_move_if_noexcept_a<(anonymous namespace)::Note*, "
           "(anonymous namespace)::Note*, std::allocator<(anonymous "
           "namespace)::Note> >"),
        in("_M_realloc_insert<char const*&>",
           "vector<(anonymous namespace)::Note, std::allocator<(anonymous "
           "namespace)::Note> >"),
        in("emplace_back<char const*&>",
           "vector<(anonymous namespace)::Note, std::allocator<(anonymous "
           "namespace)::Note> >")},
       ElementCall::copy,
       LibraryWork::growthCopies,
       "std::vector::emplace_back",
       "Note"},
      {"LLVM's growth copying what it asked to move",
       {in("void std::__1::__construct_backward_with_exception_guarantees<"
           "std::__1::allocator<Note>, Note*>(std::__1::allocator<Note>&, "
           "Note*, Note*, Note*&)"),
        in("std::__1::vector<Note, std::__1::allocator<Note> "
           ">::__swap_out_circular_buffer(std::__1::__split_buffer<Note, "
           "std::__1::allocator<Note>&>&)"),
        in("std::__1::vector<Note, std::__1::allocator<Note> "
           ">::__emplace_back_slow_path<char const*&>(char const*&)")},
       ElementCall::copy,
       LibraryWork::growthCopies,
       "std::vector::__emplace_back_slow_path",
       "Note"},
      {"push_back of an rvalue moves",
       {in("std::vector<MovableString, std::allocator<MovableString> "
           ">::push_back(MovableString&&)")},
       ElementCall::move,
       LibraryWork::ownMove,
       "std::vector::push_back"},
      {"a map destroyed: its nodes, no assignment",
       {in("std::_Rb_tree<int, std::pair<int const, String>, "
           "std::_Select1st<std::pair<int const, String> >, std::less<int>, "
           "std::allocator<std::pair<int const, String> > >::_M_erase(std::"
           "_Rb_tree_node<std::pair<int const, String> >*)",
           "_Rb_tree<int, std::pair<int const, String>, "
           "std::_Select1st<std::pair<int const, String> >, std::less<int>, "
           "std::allocator<std::pair<int const, String> > >"),
        in("std::map<int, String, std::less<int>, std::allocator<std::pair<"
           "int const, String> > >::~map()",
           "map<int, String, std::less<int>, std::allocator<std::pair<int "
           "const, String> > >")},
       ElementCall::destroy,
       LibraryWork::destroyed,
       "std::map"},
      {"a list's pop_back destroys",
       {in("std::__cxx11::list<String, std::allocator<String> "
           ">::pop_back()",
           "list<String, std::allocator<String> >")},
       ElementCall::destroy,
       LibraryWork::removing,
       "std::list::pop_back"},
      {"a tuple's destructor as clang++ -O2 leaves it",
       {in("std::_Tuple_impl<0ul, String, int>::~_Tuple_impl()",
           "_Tuple_impl<0ul, String, int>")},
       ElementCall::destroy,
       LibraryWork::destroyed,
       "std::tuple"},
      {"a set's node, by LLVM's tree",
       {in("std::__1::__tree<String, Less, std::__1::allocator<String> "
           ">::destroy(std::__1::__tree_node<String, void*>*)",
           "__tree<String, Less, std::__1::allocator<String> >")},
       ElementCall::destroy,
       LibraryWork::other,
       "std::set::destroy"},
      {"LLVM's swap",
       {in("std::__1::enable_if<true, void>::type std::__1::swap<String>("
           "String&, String&)")},
       ElementCall::copy,
       LibraryWork::swapCopies,
       "std::swap"},
      {"g++'s sort given a lambda, named alone",
       {in("sort<__gnu_cxx::__normal_iterator<String*, std::vector<String> >,"
           " main()::<lambda(const String&, const String&)> >")},
       ElementCall::assign,
       LibraryWork::sortAssigns,
       "std::sort"},
      {"LLVM's function",
       {in("std::__1::__function::__value_func<void ()>::__value_func("
           "std::__1::__function::__value_func<void ()> const&)"),
        in("std::__1::function<void ()>::operator=(std::__1::function<void "
           "()> const&)")},
       ElementCall::copy,
       LibraryWork::ownCopy,
       "std::function::operator="},
      {"no rule: named, not guessed",
       {in("std::map<int, String>::erase(int const&)", "map<int, String>")},
       ElementCall::copy,
       LibraryWork::other,
       "std::map::erase"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // No caller is given, so no range-for can claim the work here; the loops have a test of their
    // own below.
    const LibraryCall call = libraryCallOf(c.frames, c.element);
    EXPECT_EQ(call.work, c.work);
    EXPECT_EQ(call.function, c.function);
    EXPECT_EQ(call.element, c.copiedElement);
  }
}

// A range-for whose variable is of the class the library built or
// destroyed: the copy is the loop's where the variable is declared, and its
// destruction the loop's; a pair of another class, or built at another
// line of the loop, is not.
TEST(ViewerStatements, TellsARangeForsCopyFromItsVariable) {
  const char *header = "/usr/include/c++/12/bits/stl_pair.h";
  // The constructor's own template arguments name the source's types, int const and String, while
  // declaredBy names the class being built, pair<int, String>. The latter is what can match the
  // loop variable's class.
  const SourceFrame converting =
      at("std::pair<int, String>::pair<int const, String, true>(std::pair<"
         "int const, String> const&)",
         header, 1, "pair<int, String>");
  const SourceFrame destructor =
      at("std::pair<int, String>::~pair()", header, 1, "pair<int, String>");
  // It has the same template arguments as the pair but is another class, so a comparison of the
  // arguments alone would wrongly give its destruction to the loop.
  const SourceFrame tuple =
      at("std::tuple<int, String>::~tuple()", header, 1, "tuple<int, String>");
  const auto inLoop = [](unsigned line, bool reference, bool copies,
                         const char *variableClass = "pair<int, String>") {
    SourceFrame frame = at("main", "/w/loop.cpp", line);
    // The values go by position: the line that declares the loop's variable, whether it is a
    // reference, its class, and whether the loop copies. The two flags are both bool, so
    // exchanging them would still compile.
    frame.loop = {7, reference, variableClass, copies};
    return frame;
  };
  const struct {
    const char *what = "";
    SourceFrame called;
    ElementCall element = ElementCall::other;
    SourceFrame caller;
    LibraryWork work = LibraryWork::none;
  } cases[] = {
      {"bound to a copy", converting, ElementCall::copy, inLoop(7, true, true),
       LibraryWork::loopConverts},
      {"copied by value", converting, ElementCall::copy, inLoop(7, false, true),
       LibraryWork::loopCopies},
      {"the copy destroyed", destructor, ElementCall::destroy,
       inLoop(9, true, true), LibraryWork::loopDestroys},
      {"a pair built in the body", converting, ElementCall::copy,
       inLoop(8, true, true), LibraryWork::copying},
      {"a pair of the body, the loop copying nothing", destructor,
       ElementCall::destroy, inLoop(9, true, false), LibraryWork::destroyed},
      {"a variable of another class", tuple, ElementCall::destroy,
       inLoop(9, true, true), LibraryWork::destroyed},
      {"in no loop", destructor, ElementCall::destroy,
       at("main", "/w/loop.cpp", 9), LibraryWork::destroyed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(libraryCallOf({c.called}, c.element, c.caller).work, c.work);
  }
}

// What String's member does, from the record's member or from the member
// of String that the library called, as the debug information names it.
TEST(ViewerStatements, TellsWhatStringsMemberDoes) {
  // elementCallOf takes either a recorded Member or a function's name. By name, the parameter
  // decides for a constructor: a const reference to the class itself is a copy, an rvalue
  // reference a move, and char const* a build.
  EXPECT_EQ(elementCallOf(Member::copy_constructor), ElementCall::copy);
  EXPECT_EQ(elementCallOf(Member::default_constructor), ElementCall::build);
  EXPECT_EQ(elementCallOf(Member::const_subscript), ElementCall::other);
  EXPECT_EQ(elementCallOf("String::String(String const&)"), ElementCall::copy);
  EXPECT_EQ(elementCallOf("String::String(char const*)"), ElementCall::build);
  EXPECT_EQ(elementCallOf("String::operator=(String const&)"),
            ElementCall::assign);
  EXPECT_EQ(elementCallOf("String::~String()"), ElementCall::destroy);
  // Moves are told apart for constructors only: a move assignment counts as assign, just as a copy
  // assignment does.
  EXPECT_EQ(elementCallOf(Member::move_constructor), ElementCall::move);
  EXPECT_EQ(elementCallOf(Member::move_assignment), ElementCall::assign);
  EXPECT_EQ(elementCallOf("MovableString::MovableString(MovableString&&)"),
            ElementCall::move);
  EXPECT_EQ(elementCallOf("MovableString::MovableString(MovableString const&)"),
            ElementCall::copy);
  EXPECT_EQ(elementCallOf("MovableString::~MovableString()"),
            ElementCall::destroy);
}

// A lambda's closure type, as either compiler names it in the debug
// information; clang++ 14 leaves it unnamed, which is told apart too.
TEST(ViewerStatements, TellsALambdasClosureByEitherCompilersName) {
  // The last three must not match: an unnamed namespace also starts with a parenthesis, and a
  // class may be called plain "lambda".
  const struct {
    const char *name;
    bool closure;
  } cases[] = {
      {"<lambda()>", true},
      {"<lambda(int, const String&)>", true},
      {"(lambda at f.cpp:3:9)", true},
      {"(anonymous namespace)", false},
      {"Book", false},
      {"lambda", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(isClosureName(c.name), c.closure) << c.name;
  }
}

TEST(ViewerSourceFiles, GivesEachLineAsTheFileHoldsIt) {
  // Lines on either side of the starts kept every 64 lines, and a last
  // line without its line feed.
  const std::string directory = freshDirectory("source_files_");
  const std::string file = directory + "/lines.cpp";
  std::string text;
  for (int n = 1; n <= 200; ++n) {
    text += n == 100 ? std::string() : "line " + std::to_string(n);
    text += n < 200 ? "\n" : "";
  }
  // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
  // before the file is read.
  std::ofstream(file) << text;
  // One object serves the whole test, because the checks after the loop depend on what it kept
  // from the lines asked for in it.
  SourceFiles files;
  const struct {
    unsigned line = 0;
    std::optional<std::string> text;
  } cases[] = {
      {1, "line 1"},     {64, "line 64"},   {65, "line 65"},
      {66, "line 66"},   {100, ""},         {128, "line 128"},
      {129, "line 129"}, {200, "line 200"}, {201, std::nullopt},
      {0, std::nullopt}, {2, "line 2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(files.line(file, c.line), c.text);
  }
  // A line asked for once is kept; one not asked for before is read from
  // the file as it is now.
  std::ofstream(file) << "changed 1\nchanged 2\nchanged 3\n";
  EXPECT_EQ(files.line(file, 1), "line 1");
  EXPECT_EQ(files.line(file, 3), "changed 3");
  EXPECT_EQ(files.line(file, 4), std::nullopt);
}

TEST(ViewerSourceFiles, ReadsOnlyWhatIsPlainlySource) {
  const std::string directory = freshDirectory("source_files_");
  const auto write = [&](const std::string &name, const std::string &text) {
    // The temporary stream closes the file before the path is returned, so a caller may resize,
    // link to or read it at once.
    std::ofstream(directory + "/" + name) << text;
    return directory + "/" + name;
  };
  const std::string large = write("large.cpp", "int large;\n");
  // One byte over the limit, with a good name and a first line that could be read, so that the
  // size alone is the reason to refuse it.
  std::filesystem::resize_file(large, SourceFiles::kLargest + 1);
  std::filesystem::create_directory(directory + "/d.cpp");
  // Links named as source, to what is not: each check is of the target.
  const auto link = [&](const std::string &target, const std::string &name) {
    // The target is stored as given, and a relative one is resolved from the link's own folder.
    // "notes" therefore means the file beside the link, wherever the test runs.
    std::filesystem::create_symlink(target, directory + "/" + name);
    return directory + "/" + name;
  };
  // Braced initialisers are evaluated in order, so a.cpp, notes.txt and notes exist by the time
  // the later rows name them through a relative path or a link. Moving those rows up would test
  // missing files instead.
  const struct {
    const char *what;
    std::string file;
    bool read;
  } cases[] = {
      {"C++ source", write("a.cpp", "int a;\n"), true},
      {"a C header", write("b.h", "int b;\n"), true},
      {"a file not named as source", write("notes.txt", "secret\n"), false},
      {"a name without extension", write("notes", "secret\n"), false},
      {"a folder named as source", directory + "/d.cpp", false},
      {"a file too large", large, false},
      {"a file that is gone", directory + "/gone.cpp", false},
      {"a relative path",
       std::filesystem::relative(directory + "/a.cpp").string(), false},
      {"a link to source", link(directory + "/a.cpp", "to_a.cpp"), true},
      {"a link to a file not named as source",
       link(directory + "/notes.txt", "secret.cpp"), false},
      {"a relative link to a file not named as source",
       link("notes", "relative.cpp"), false},
  };
  SourceFiles files;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Whether a line comes back is enough to check: the refused regular files do have a first
    // line, so nullopt for them means a refusal and not an empty file.
    EXPECT_EQ(files.line(c.file, 1).has_value(), c.read);
  }
}

// Records without a stack (as older libraries and Windows write them) are
// given no statement, and nothing is asked of a symbolizer for them.
TEST(ViewerStatements, GivesRecordsWithoutAStackNoStatement) {
  // The builder works on the model and the statements through a reference and a pointer, so both
  // are declared before it and outlive it.
  Model model;
  DebugInfoStatements statements("/w");
  RunBuilder builder(model, {}, &statements);
  // The record has a module and an address but no "stack", and those two alone must not lead to a
  // statement.
  builder.addRecords(
      R"({"seq":1,"pid":3,"member":"constructor","object":1,"count":1,)"
      R"("chars":"a","module":"/w/prog","address":"0x10"})"
      "\n");
  // The trace line that belongs to the record, taken from the library's own format so that the
  // output and the record agree on the member.
  builder.addOutput(std::string(
      traced_string::records::formatOf(Member::constructor).traceLine));
  builder.finish();
  // Stops the test if the record and the output line did not give exactly one event, as the checks
  // below index the first.
  ASSERT_EQ(model.events.size(), 1U);
  EXPECT_EQ(model.events[0].self, 1U);
  EXPECT_EQ(model.statementOf(model.events[0]), nullptr);
  EXPECT_TRUE(model.statements.empty());
}

} // namespace
