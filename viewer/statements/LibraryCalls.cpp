#include "statements/LibraryCalls.h"

#include "text/DemangledName.h"

#include <string>
#include <utility>

namespace viewer {

namespace {

/// \p name without the standard libraries' inline namespaces of their
/// ABI, which a learner never writes: "std::__1::vector" (LLVM's) and
/// "std::__cxx11::basic_string" (GNU's) are "std::vector" and
/// "std::basic_string".
std::string withoutAbiNamespaces(std::string name) {
  for (const std::string_view inner : {"__1::", "__cxx11::"}) {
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

/// Whether any of \p frames' functions holds one of \p parts.
bool anyNamed(const std::vector<SourceFrame> &frames,
              std::initializer_list<std::string_view> parts) {
  for (const SourceFrame &frame : frames) {
    for (const std::string_view part : parts) {
      if (frame.function.find(part) != std::string::npos ||
          frame.declaredBy.find(part) != std::string::npos) {
        return true;
      }
    }
  }
  return false;
}

/// The kind of work \p frames, innermost first, do.
LibraryWork workOf(const std::vector<SourceFrame> &frames) {
  if (anyNamed(frames, {"_M_realloc_insert", "_M_realloc_append", "::reserve(",
                        "__push_back_slow_path", "__emplace_back_slow_path"})) {
    if (anyNamed(frames, {"__uninitialized", "__relocate",
                          "__construct_backward", "__swap_out_circular"})) {
      return LibraryWork::growthCopies;
    }
    if (anyNamed(frames, {"_Destroy", "__destroy", "~__split_buffer"})) {
      return LibraryWork::growthDestroys;
    }
    return LibraryWork::ownCopy;
  }
  if (anyNamed(frames, {"__insertion_sort", "__introsort", "__heap",
                        "__unguarded", "std::sort", "std::__sort"})) {
    return LibraryWork::sorting;
  }
  if (anyNamed(frames, {"std::swap", "std::__swap"})) {
    return LibraryWork::swapping;
  }
  if (anyNamed(frames, {"_M_insert_aux", "_M_erase", "move_backward",
                        "__move_range", "::erase(", "::insert("})) {
    return LibraryWork::shifting;
  }
  if (anyNamed(frames, {"push_back", "emplace_back", "::emplace("})) {
    return LibraryWork::ownCopy;
  }
  if (anyNamed(frames, {"std::function", "_Function_base", "_Base_manager",
                        "_Function_handler", "__function::"})) {
    return LibraryWork::functionObject;
  }
  if (anyNamed(frames, {"optional"})) {
    return LibraryWork::optional;
  }
  if (anyNamed(frames, {"_Rb_tree", "_Hashtable", "__tree", "__hash_table"})) {
    return LibraryWork::mapNode;
  }
  if (anyNamed(frames, {"::~vector("})) {
    return LibraryWork::containerDestroyed;
  }
  return LibraryWork::other;
}

} // namespace

LibraryCall libraryCallOf(const std::vector<SourceFrame> &library) {
  LibraryCall call;
  if (library.empty()) {
    return call;
  }
  std::vector<SourceFrame> frames = library;
  for (SourceFrame &frame : frames) {
    frame.function = withoutAbiNamespaces(std::move(frame.function));
    frame.declaredBy = withoutAbiNamespaces(std::move(frame.declaredBy));
  }
  call.work = workOf(frames);
  // The library function the program's own code called: the outermost,
  // with its class where the debug information names it alone.
  const SourceFrame &called = frames.back();
  call.function = readDemangledName(called.function).withoutTemplateArguments();
  if (call.function.find("::") == std::string::npos &&
      !called.declaredBy.empty()) {
    call.function =
        readDemangledName(called.declaredBy).withoutTemplateArguments() +
        "::" + call.function;
  }
  return call;
}

} // namespace viewer
