#include "statements/LibraryCalls.h"

#include "text/DemangledName.h"
#include "text/Text.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace viewer {

namespace {

/// \p name without the standard libraries' inline namespaces of their
/// ABI, which a learner never writes: "std::__1::vector" (LLVM's) and
/// "std::__cxx11::basic_string" (GNU's) are "std::vector" and
/// "std::basic_string".
std::string withoutAbiNamespaces(std::string name) {
  for (const std::string_view inner : {"__1::", "__cxx11::", "_V2::"}) {
    for (std::size_t at = name.find(inner); at != std::string::npos;
         at = name.find(inner, at)) {
      if (at >= 2 && name.compare(at - 2, 2, "::") == 0) {
        name.erase(at, inner.size());
      } else {
        at += inner.size();
      }
    }
  }
  return name;
}

bool isOneOf(std::string_view name,
             std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

/// The library function the program's own code called, as the program
/// used it.
struct Operation {
  /// Its class, without template arguments: "std::vector"; empty for a
  /// function of no class ("std::sort").
  std::string type;
  /// Its name: "push_back"; the class's own name for a constructor, "~"
  /// and it for the destructor; "std::sort" for a function of no class.
  std::string name;
  bool constructor() const {
    return !type.empty() && name == type.substr(type.rfind(':') + 1);
  }
  bool destructor() const {
    return !type.empty() && name == "~" + type.substr(type.rfind(':') + 1);
  }
  /// The class's name without "std::": "vector".
  std::string_view kind() const {
    return std::string_view(type).substr(type.rfind(':') + 1);
  }
};

/// Whether \p arguments, the template arguments of a tree or a hash
/// table, are those of a map's: its elements are pairs of a const key and
/// a value (GNU's "int, std::pair<int const, String>, ...") or LLVM's
/// value types of a map.
bool holdsPairs(std::string_view arguments) {
  const std::vector<std::string> split = templateArgumentsOf(arguments);
  if (split.empty()) {
    return false;
  }
  const std::string &first = split.front();
  if (startsWith(first, "std::__value_type<") ||
      startsWith(first, "std::__hash_value_type<")) {
    return true;
  }
  return split.size() > 1 &&
         startsWith(split[1], "std::pair<" + first + " const,");
}

/// The class the program used, for a class of the library's own that
/// implements it (a base, a member, a helper), found by where \p scope
/// names it; \p scope itself for any other.
std::string publicClass(const std::vector<NamePart> &scope) {
  std::string path;
  for (const NamePart &part : scope) {
    path += (path.empty() ? "" : "::") + part.name;
  }
  const NamePart &last = scope.back();
  const std::string arguments = last.templateArguments.value_or("");
  const struct {
    // cppcheck-suppress unusedStructMember ; read by the search below
    std::string_view prefix;
    // cppcheck-suppress unusedStructMember ; read by the search below
    std::string_view type;
  } kImplementations[] = {
      // GNU's
      {"std::_Vector_base", "std::vector"},
      {"std::_Deque_base", "std::deque"},
      {"std::_List_base", "std::list"},
      {"std::_Fwd_list_base", "std::forward_list"},
      {"std::_Tuple_impl", "std::tuple"},
      {"std::_Head_base", "std::tuple"},
      {"std::_Optional", "std::optional"},
      {"std::__detail::__variant::", "std::variant"},
      {"std::_Function", "std::function"},
      {"std::any::", "std::any"},
      // LLVM's
      {"std::__vector_base", "std::vector"},
      {"std::__split_buffer", "std::vector"},
      {"std::__deque_base", "std::deque"},
      {"std::__list_imp", "std::list"},
      {"std::__forward_list_base", "std::forward_list"},
      {"std::__tuple", "std::tuple"},
      {"std::__optional", "std::optional"},
      {"std::__variant_detail::", "std::variant"},
      {"std::__function::", "std::function"},
  };
  const auto *implemented = std::find_if(
      std::begin(kImplementations), std::end(kImplementations),
      [&path](const auto &entry) { return startsWith(path, entry.prefix); });
  if (implemented != std::end(kImplementations)) {
    return std::string(implemented->type);
  }
  if (path == "std::_Rb_tree" || path == "std::__tree") {
    return holdsPairs(arguments) ? "std::map" : "std::set";
  }
  if (path == "std::_Hashtable" || path == "std::__detail::_Hashtable_alloc" ||
      path == "std::__hash_table") {
    return holdsPairs(arguments) ? "std::unordered_map" : "std::unordered_set";
  }
  return path;
}

/// The operation of \p called, the frame of the library function that the
/// program's own code called.
Operation operationOf(const SourceFrame &called) {
  const DemangledName function = readDemangledName(called.function);
  Operation operation;
  std::vector<NamePart> scope = function.scope;
  if (!called.declaredBy.empty()) {
    // A member: its class is the one the debug information names, which
    // the demangled name may leave out.
    const DemangledName owner = readDemangledName(called.declaredBy);
    if (scope.empty() || scope.back().name != owner.own.name) {
      scope = owner.scope;
      scope.push_back(owner.own);
      if (scope.size() == 1) {
        scope.insert(scope.begin(), NamePart{"std", std::nullopt});
      }
    }
  }
  // A member where the debug information says so, or where its scope is
  // a template's instance, which no namespace is.
  const bool member = !scope.empty() && (!called.declaredBy.empty() ||
                                         scope.back().templateArguments);
  if (!member) {
    // g++ names some instances of the library's function templates by
    // their own name alone ("sort", for one given a lambda): they are
    // the standard library's.
    operation.name =
        (scope.empty() ? "std::" : "") + function.withoutTemplateArguments();
    return operation;
  }
  operation.type = publicClass(scope);
  const std::string &own = function.own.name;
  const std::string &implementation = scope.back().name;
  if (own == implementation) {
    operation.name = std::string(operation.kind());
  } else if (own == "~" + implementation) {
    operation.name = "~" + std::string(operation.kind());
  } else {
    operation.name = own;
  }
  return operation;
}

/// Whether a vector's reallocation is among \p frames: its growth, a
/// reserve, or a shrink, as either library writes them.
bool reallocates(const std::vector<SourceFrame> &frames) {
  return std::any_of(frames.begin(), frames.end(), [](const SourceFrame &f) {
    const DemangledName name = readDemangledName(f.function);
    return isOneOf(name.own.name,
                   {"_M_realloc_insert", "_M_realloc_append", "reserve",
                    "_M_default_append", "_M_shrink_to_fit", "shrink_to_fit",
                    "__push_back_slow_path", "__emplace_back_slow_path",
                    "__swap_out_circular_buffer", "__append"});
  });
}

/// Whether \p frames relocate elements into a new buffer, as a growing
/// vector does: GNU's uninitialized copy or relocation, LLVM's
/// construction backwards into its split buffer.
bool relocates(const std::vector<SourceFrame> &frames) {
  return std::any_of(frames.begin(), frames.end(), [](const SourceFrame &f) {
    const std::string &own = readDemangledName(f.function).own.name;
    return startsWith(own, "__uninitialized") ||
           startsWith(own, "__do_uninit") || startsWith(own, "__relocate") ||
           startsWith(own, "__construct_backward") ||
           own == "_M_allocate_and_copy" ||
           own == "__swap_out_circular_buffer" || own == "uninitialized_copy";
  });
}

/// Whether \p frames ask whether an element may be moved
/// (std::move_if_noexcept) as they relocate it, as either library writes
/// a vector's growth.
bool movesIfNoexcept(const std::vector<SourceFrame> &frames) {
  return std::any_of(frames.begin(), frames.end(), [](const SourceFrame &f) {
    return isOneOf(readDemangledName(f.function).own.name,
                   {"__uninitialized_move_if_noexcept_a",
                    "__construct_backward_with_exception_guarantees",
                    "__uninitialized_allocator_move_if_noexcept"});
  });
}

/// The class of a vector's elements, as the first of \p frames that is a
/// member of std::vector names it (its class as the debug information
/// gives it, or its scope), without its namespaces: "Note" for
/// "vector<(anonymous namespace)::Note, ...>"; empty if none says.
std::string vectorElementOf(const std::vector<SourceFrame> &frames) {
  for (const SourceFrame &frame : frames) {
    std::vector<NamePart> parts = readDemangledName(frame.function).scope;
    if (!frame.declaredBy.empty()) {
      parts.push_back(readDemangledName(frame.declaredBy).own);
    }
    for (const NamePart &part : parts) {
      if (part.name != "vector" || !part.templateArguments) {
        continue;
      }
      const std::vector<std::string> arguments =
          templateArgumentsOf(*part.templateArguments);
      return arguments.empty() ? std::string()
                               : readDemangledName(arguments.front()).own.name;
    }
  }
  return {};
}

bool isContainerOfElements(std::string_view kind) {
  return isOneOf(kind, {"vector", "deque", "list", "forward_list", "map",
                        "multimap", "set", "multiset", "unordered_map",
                        "unordered_multimap", "unordered_set",
                        "unordered_multiset", "array", "pair", "tuple"});
}

bool isHolder(std::string_view kind) {
  return isOneOf(kind, {"optional", "variant", "any", "function"});
}

/// The work of a member that puts an element in place (an assignment, an
/// insertion), where the call under it makes that element: a copy, a move
/// or one built in place; nothing for the other calls.
std::optional<LibraryWork> placingWork(ElementCall element) {
  switch (element) {
  case ElementCall::copy:
    return LibraryWork::ownCopy;
  case ElementCall::move:
    return LibraryWork::ownMove;
  case ElementCall::build:
    return LibraryWork::builtInPlace;
  case ElementCall::assign:
  case ElementCall::destroy:
  case ElementCall::other:
    break;
  }
  return std::nullopt;
}

/// The work of a member of a container or a holder.
LibraryWork memberWork(const Operation &operation, ElementCall element) {
  const std::string_view kind = operation.kind();
  const bool shiftsElements = kind == "vector" || kind == "deque";
  if (operation.constructor()) {
    return element == ElementCall::copy    ? LibraryWork::copying
           : element == ElementCall::build ? LibraryWork::builtInPlace
                                           : LibraryWork::other;
  }
  if (operation.destructor()) {
    return element == ElementCall::destroy ? LibraryWork::destroyed
                                           : LibraryWork::other;
  }
  const std::string &name = operation.name;
  if (name == "operator=" || name == "assign") {
    // A destructor under it destroys what was held, or a temporary the
    // assignment made (LLVM's std::function makes one): not told apart.
    return placingWork(element).value_or(element == ElementCall::assign
                                             ? LibraryWork::assigning
                                             : LibraryWork::other);
  }
  if (isOneOf(name, {"push_back", "push_front", "insert", "emplace",
                     "emplace_back", "emplace_front", "emplace_hint",
                     "try_emplace", "insert_or_assign", "emplace_after",
                     "insert_after", "operator[]", "resize"})) {
    if (const auto placed = placingWork(element)) {
      return *placed;
    }
    if (element == ElementCall::assign) {
      return shiftsElements && name != "resize" ? LibraryWork::shifting
                                                : LibraryWork::other;
    }
    if (element == ElementCall::destroy) {
      // An emplace into a holder first destroys what it held; a resize
      // that shrinks destroys the elements past the new end.
      return isHolder(kind) && name == "emplace" ? LibraryWork::replacing
             : name == "resize"                  ? LibraryWork::removing
                                                 : LibraryWork::other;
    }
    return LibraryWork::other;
  }
  if (isOneOf(name, {"pop_back", "pop_front", "erase", "clear", "remove",
                     "remove_if", "unique", "erase_after", "reset"})) {
    if (element == ElementCall::destroy) {
      return isHolder(kind) ? LibraryWork::releasing : LibraryWork::removing;
    }
    return element == ElementCall::assign && shiftsElements && name == "erase"
               ? LibraryWork::shifting
               : LibraryWork::other;
  }
  return LibraryWork::other;
}

/// The work of a function of no class: an algorithm, or a thread's start.
LibraryWork algorithmWork(std::string_view name, ElementCall element) {
  const auto choose = [element](LibraryWork copy, LibraryWork assign,
                                LibraryWork destroy) {
    return element == ElementCall::copy      ? copy
           : element == ElementCall::assign  ? assign
           : element == ElementCall::destroy ? destroy
                                             : LibraryWork::other;
  };
  if (isOneOf(name, {"std::sort", "std::stable_sort", "std::partial_sort",
                     "std::nth_element", "std::make_heap", "std::sort_heap",
                     "std::push_heap", "std::pop_heap"})) {
    return choose(LibraryWork::sortCopies, LibraryWork::sortAssigns,
                  LibraryWork::sortDestroys);
  }
  if (isOneOf(name, {"std::swap", "std::iter_swap", "std::swap_ranges",
                     "std::reverse", "std::rotate", "std::shuffle",
                     "std::next_permutation", "std::prev_permutation",
                     "std::partition"})) {
    return choose(LibraryWork::swapCopies, LibraryWork::swapAssigns,
                  LibraryWork::swapDestroys);
  }
  if (isOneOf(name, {"std::copy", "std::copy_n", "std::copy_if",
                     "std::copy_backward", "std::move", "std::move_backward",
                     "std::fill", "std::fill_n", "std::transform",
                     "std::replace", "std::replace_if", "std::generate",
                     "std::remove", "std::remove_if", "std::unique"})) {
    return element == ElementCall::assign ? LibraryWork::algorithmAssigns
                                          : LibraryWork::other;
  }
  if (name == "std::async" && element == ElementCall::copy) {
    return LibraryWork::threadCopies;
  }
  return LibraryWork::other;
}

/// The work of a range-for loop whose variable is of \p operation's class,
/// where \p caller, the statement's frame, lies in it: the copy of each
/// element made for the variable, as it is no reference or a reference to
/// another type than the element's, and its destruction as the pass ends.
/// LibraryWork::none for any other.
LibraryWork loopWork(const Operation &operation, const SourceFrame &caller,
                     ElementCall element) {
  const RangeLoop &loop = caller.loop;
  const std::string_view variableClass =
      std::string_view(loop.variableClass)
          .substr(0, loop.variableClass.find('<'));
  if (loop.line == 0 || operation.type.empty() ||
      variableClass != operation.kind()) {
    return LibraryWork::none;
  }
  if (operation.constructor() && element == ElementCall::copy &&
      caller.line == loop.line) {
    return loop.reference ? LibraryWork::loopConverts : LibraryWork::loopCopies;
  }
  return operation.destructor() && element == ElementCall::destroy &&
                 loop.copies
             ? LibraryWork::loopDestroys
             : LibraryWork::none;
}

/// The kind of work \p frames, innermost first, do, where String's member
/// that they called does \p element to its String.
LibraryWork workOf(const Operation &operation,
                   const std::vector<SourceFrame> &frames,
                   ElementCall element) {
  if (operation.type.empty()) {
    return algorithmWork(operation.name, element);
  }
  const std::string_view kind = operation.kind();
  if (kind == "vector" && reallocates(frames)) {
    if (element == ElementCall::copy && relocates(frames)) {
      return LibraryWork::growthCopies;
    }
    if (element == ElementCall::move && relocates(frames)) {
      return LibraryWork::growthMoves;
    }
    if (element == ElementCall::destroy) {
      return LibraryWork::growthDestroys;
    }
  }
  if (kind == "thread" || kind == "jthread") {
    return operation.constructor() && element == ElementCall::copy
               ? LibraryWork::threadCopies
               : LibraryWork::other;
  }
  if (isContainerOfElements(kind) || isHolder(kind)) {
    return memberWork(operation, element);
  }
  return LibraryWork::other;
}

} // namespace

ElementCall elementCallOf(Member member) {
  switch (member) {
  case Member::constructor:
  case Member::default_constructor:
  case Member::length_constructor:
    return ElementCall::build;
  case Member::copy_constructor:
    return ElementCall::copy;
  case Member::destructor:
    return ElementCall::destroy;
  case Member::assignment:
  case Member::move_assignment:
    return ElementCall::assign;
  case Member::move_constructor:
    return ElementCall::move;
  case Member::subscript:
  case Member::const_subscript:
  case Member::concatenation:
    return ElementCall::other;
  }
  return ElementCall::other;
}

ElementCall elementCallOf(std::string_view function) {
  const DemangledName name = readDemangledName(function);
  const std::string &own = name.own.name;
  if (own == "String" || own == "MovableString") {
    const std::string parameters =
        name.parameters ? std::string(trimmed(*name.parameters)) : "";
    return parameters == own + " const&" ? ElementCall::copy
           : parameters == own + "&&"    ? ElementCall::move
                                         : ElementCall::build;
  }
  if (own == "~String" || own == "~MovableString") {
    return ElementCall::destroy;
  }
  return name.own.name == "operator=" ? ElementCall::assign
                                      : ElementCall::other;
}

LibraryCall libraryCallOf(const std::vector<SourceFrame> &library,
                          ElementCall element, const SourceFrame &caller) {
  LibraryCall call;
  if (library.empty()) {
    return call;
  }
  std::vector<SourceFrame> frames = library;
  for (SourceFrame &frame : frames) {
    frame.function = withoutAbiNamespaces(std::move(frame.function));
    frame.declaredBy = withoutAbiNamespaces(std::move(frame.declaredBy));
  }
  const Operation operation = operationOf(frames.back());
  call.work = loopWork(operation, caller, element);
  if (call.work == LibraryWork::none) {
    call.work = workOf(operation, frames, element);
  }
  call.holdsOne = isHolder(operation.kind());
  if (call.work == LibraryWork::growthCopies && movesIfNoexcept(frames)) {
    call.element = vectorElementOf(frames);
  }
  call.function = operation.type.empty() ? operation.name
                  : operation.constructor() || operation.destructor()
                      ? operation.type
                      : operation.type + "::" + operation.name;
  return call;
}

} // namespace viewer
