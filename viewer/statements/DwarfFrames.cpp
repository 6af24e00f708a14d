#include "statements/DwarfFrames.h"
#include "statements/DwarfUnits.h"

#include "Messages.h"
#include "statements/MoveConstructors.h"
#include "text/Text.h"
#include "views/Wording.h"

#include <elfutils/libdw.h>
#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dwarf.h>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

/// What the debug information says of one function. Outside the file's
/// unnamed namespace, since DwarfFrames::Module keeps them.
struct DescribedFunction {
  std::string name; ///< demangled, with its class and parameters
  bool compilerWritten = false;
  std::string declaredBy;
};

namespace {

/// \p die's string attribute \p name, following the declaration it
/// completes or the function it is inlined from; null if it has none.
const char *stringOf(Dwarf_Die *die, unsigned name) {
  Dwarf_Attribute attribute;
  return dwarf_formstring(dwarf_attr_integrate(die, name, &attribute));
}

/// The demangled form of \p mangled, or \p mangled itself.
std::string demangled(const char *mangled) {
  int status = 0;
  char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string text = status == 0 && name != nullptr ? name : mangled;
  std::free(name); // NOLINT(cppcoreguidelines-no-malloc): the ABI's buffer
  return text;
}

/// The declaration that \p die, a function's code or inlined copy, stands
/// for: where its class names it.
Dwarf_Die declarationOf(Dwarf_Die die) {
  for (int depth = 0; depth < 8; ++depth) {
    Dwarf_Attribute attribute;
    Dwarf_Die next;
    if ((dwarf_attr(&die, DW_AT_abstract_origin, &attribute) == nullptr &&
         dwarf_attr(&die, DW_AT_specification, &attribute) == nullptr) ||
        dwarf_formref_die(&attribute, &next) == nullptr) {
      break;
    }
    die = next;
  }
  return die;
}

/// The class that holds a declaration.
struct Owner {
  bool isClass = false; ///< false: a namespace or the unit holds it
  bool isClosure = false;
  std::string name; ///< empty for a lambda's closure or an unnamed class
};

/// The class that holds \p declaration, if any.
Owner ownerOf(Dwarf_Die *declaration) {
  Dwarf_Die *scopes = nullptr;
  const int count = dwarf_getscopes_die(declaration, &scopes);
  Owner owner;
  if (count > 1) {
    const int tag = dwarf_tag(&scopes[1]);
    owner.isClass = tag == DW_TAG_class_type || tag == DW_TAG_structure_type ||
                    tag == DW_TAG_union_type;
    const char *name = owner.isClass ? dwarf_diename(&scopes[1]) : nullptr;
    // g++ names a closure "<lambda()>", or leaves it unnamed at -O2;
    // clang++ leaves it unnamed.
    owner.isClosure = owner.isClass && (name == nullptr || isClosureName(name));
    owner.name = owner.isClosure || name == nullptr ? "" : name;
  }
  std::free(scopes); // NOLINT(cppcoreguidelines-no-malloc): libdw's array
  return owner;
}

/// What the debug information says of the function \p die.
DescribedFunction functionOf(Dwarf_Die *die) {
  DescribedFunction function;
  const char *mangled = stringOf(die, DW_AT_linkage_name);
  if (mangled == nullptr) {
    mangled = stringOf(die, DW_AT_MIPS_linkage_name);
  }
  const char *name = stringOf(die, DW_AT_name);
  if (mangled != nullptr) {
    function.name = demangled(mangled);
  } else if (name != nullptr) {
    function.name = name;
  }
  Dwarf_Die declaration = declarationOf(*die);
  bool artificial = false;
  Dwarf_Word defaulted = DW_DEFAULTED_no;
  Dwarf_Attribute attribute;
  dwarf_formflag(dwarf_attr_integrate(die, DW_AT_artificial, &attribute),
                 &artificial);
  dwarf_formudata(dwarf_attr_integrate(die, DW_AT_defaulted, &attribute),
                  &defaulted);
  const Owner owner = ownerOf(&declaration);
  function.declaredBy = owner.name;
  // A closure's body is the program's own code, though g++ marks it
  // artificial where the lambda is written in a function; the rest of its
  // members (its copy, its destructor) the compiler wrote. A function of
  // no class that the compiler wrote (the one that builds the globals) is
  // placed at the line of the global: it is kept.
  const bool closureBody = owner.isClosure && name != nullptr &&
                           std::string_view(name) == "operator()";
  function.compilerWritten =
      owner.isClass && !closureBody &&
      (owner.isClosure || artificial || defaulted != DW_DEFAULTED_no);
  // A lambda's body is named as the demangler names those it can tell
  // ("main::{lambda()#1}::operator()() const"), however the compiler named
  // it: g++ may give "operator()" alone, clang++ "main::$_0::operator()()".
  if (closureBody && function.name.find("{lambda") == std::string::npos) {
    function.name = "{lambda}::operator()()";
  }
  return function;
}

/// \p file, as \p unit's line table names it, made absolute: a name
/// relative to a folder of the table that is itself relative (as clang++
/// writes them) is joined to the folder it was compiled in. One that stays
/// relative (the folder recorded as ".") is left so.
std::string pathOf(Dwarf_Die *unit, const char *file) {
  if (file == nullptr) {
    return {};
  }
  const char *folder = stringOf(unit, DW_AT_comp_dir);
  if (file[0] == '/' || folder == nullptr || folder[0] != '/') {
    return file;
  }
  return std::string(folder) + "/" + file;
}

/// The file numbered \p index in the line table of \p unit.
std::string fileOf(Dwarf_Die *unit, Dwarf_Word index) {
  Dwarf_Files *files = nullptr;
  std::size_t count = 0;
  if (dwarf_getsrcfiles(unit, &files, &count) != 0 || index >= count) {
    return {};
  }
  return pathOf(unit, dwarf_filesrc(files, index, nullptr, nullptr));
}

/// Adds to \p chain, outermost first, the functions below \p parent whose
/// code holds \p address: the function itself, then each call inlined into
/// it. The concrete tree is followed, where each inlined call lies inside
/// the code it was inlined into.
void functionsAt(Dwarf_Die &parent, Dwarf_Addr address,
                 std::vector<Dwarf_Die> &chain) {
  Dwarf_Die child;
  if (dwarf_child(&parent, &child) != 0) {
    return;
  }
  do {
    const int tag = dwarf_tag(&child);
    const bool code = tag == DW_TAG_subprogram ||
                      tag == DW_TAG_inlined_subroutine ||
                      tag == DW_TAG_lexical_block || tag == DW_TAG_try_block ||
                      tag == DW_TAG_catch_block;
    if (code && dwarf_haspc(&child, address) == 1) {
      if (tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine) {
        chain.push_back(child);
      }
      functionsAt(child, address, chain);
      return;
    }
    if (tag == DW_TAG_namespace) {
      const std::size_t found = chain.size();
      functionsAt(child, address, chain);
      if (chain.size() != found) {
        return;
      }
    }
  } while (dwarf_siblingof(&child, &child) == 0);
}

/// The function whose code holds \p address, searched for through every
/// entry below \p parent, and then its inlined calls as functionsAt()
/// gives them; false if there is none. g++ defines the members of a class
/// local to a function (a lambda's closure) inside that function's entry,
/// where functionsAt(), which follows only the code that holds the
/// address, does not look.
bool definitionAt(Dwarf_Die &parent, Dwarf_Addr address,
                  std::vector<Dwarf_Die> &chain) {
  Dwarf_Die child;
  if (dwarf_child(&parent, &child) != 0) {
    return false;
  }
  do {
    if (dwarf_tag(&child) == DW_TAG_subprogram &&
        dwarf_haspc(&child, address) == 1) {
      chain.push_back(child);
      functionsAt(child, address, chain);
      return true;
    }
    if (dwarf_haschildren(&child) == 1 && definitionAt(child, address, chain)) {
      return true;
    }
  } while (dwarf_siblingof(&child, &child) == 0);
  return false;
}

/// Whether \p die is a variable the compiler made for a range-for loop's
/// range: g++ names it "__for_range", clang++ "__range1" (one deeper for
/// each loop nested in another).
bool isRangeVariable(Dwarf_Die *die) {
  bool artificial = false;
  Dwarf_Attribute attribute;
  dwarf_formflag(dwarf_attr(die, DW_AT_artificial, &attribute), &artificial);
  const char *name = dwarf_diename(die);
  return dwarf_tag(die) == DW_TAG_variable && artificial && name != nullptr &&
         (startsWith(name, "__for_range") || startsWith(name, "__range"));
}

/// The type of \p die, through references, const, volatile and typedefs:
/// a class, an array, ...; false if it has none. Sets \p reference where a
/// reference was passed through.
bool typeBelow(const Dwarf_Die *die, Dwarf_Die &type, bool &reference) {
  type = *die;
  Dwarf_Attribute attribute;
  for (int depth = 0; depth < 8; ++depth) {
    if (dwarf_attr_integrate(&type, DW_AT_type, &attribute) == nullptr ||
        dwarf_formref_die(&attribute, &type) == nullptr) {
      return false;
    }
    const int tag = dwarf_tag(&type);
    if (tag == DW_TAG_reference_type || tag == DW_TAG_rvalue_reference_type) {
      reference = true;
    } else if (tag != DW_TAG_const_type && tag != DW_TAG_volatile_type &&
               tag != DW_TAG_typedef) {
      return true;
    }
  }
  return false;
}

/// The name of \p type where it is a class: "pair<int, String>"; empty
/// for any other.
std::string classNameOf(Dwarf_Die &type) {
  const int tag = dwarf_tag(&type);
  const char *name = tag == DW_TAG_structure_type || tag == DW_TAG_class_type
                         ? dwarf_diename(&type)
                         : nullptr;
  return name != nullptr ? name : "";
}

/// The loop's variable as \p variable declares it: its line, whether it
/// is a reference, and its class.
RangeLoop loopVariableOf(Dwarf_Die *variable) {
  RangeLoop loop;
  int line = 0;
  dwarf_decl_line(variable, &line);
  loop.line = static_cast<unsigned>(line);
  Dwarf_Die type;
  if (typeBelow(variable, type, loop.reference)) {
    loop.variableClass = classNameOf(type);
  }
  return loop;
}

/// The class of the elements of the range that \p range, the compiler's
/// variable, refers to, as the debug information names classes, without
/// their namespaces: of an array, its elements'; of a standard container,
/// its allocator's argument ("std::allocator<std::pair<const int, String>
/// >" for a map's); of std::array, its first argument. Empty where it is
/// not told.
std::string elementClassOf(Dwarf_Die *range) {
  Dwarf_Die type;
  bool reference = false;
  if (!typeBelow(range, type, reference)) {
    return {};
  }
  if (dwarf_tag(&type) == DW_TAG_array_type) {
    Dwarf_Die element;
    return typeBelow(&type, element, reference) ? classNameOf(element) : "";
  }
  const std::string name = classNameOf(type);
  std::string element;
  if (const std::size_t allocator = name.rfind("allocator<");
      allocator != std::string::npos) {
    element = name.substr(allocator + 10);
  } else if (startsWith(name, "array<")) {
    element = name.substr(6);
  } else {
    return {};
  }
  // Up to the comma or the bracket that closes the argument.
  int depth = 0;
  std::size_t end = 0;
  for (; end < element.size(); ++end) {
    const char c = element[end];
    if (c == '<') {
      ++depth;
    } else if ((c == '>' || c == ',') && depth == 0) {
      break;
    } else if (c == '>') {
      --depth;
    }
  }
  element = std::string(trimmed(element.substr(0, end)));
  const std::size_t scope = element.rfind("::", element.find('<'));
  return scope == std::string::npos ? element : element.substr(scope + 2);
}

/// A range-for loop's block: the loop, and the block that declares its
/// variable.
struct LoopBlock {
  // cppcheck-suppress unusedStructMember ; read by loopAt()
  RangeLoop loop;
  Dwarf_Off variableBlock = 0;
};

/// The range-for loop whose block \p block is, if it is one: it holds the
/// compiler's variable for the range, and the loop's own variable, there
/// (g++) or in the block inside it (clang++).
std::optional<LoopBlock> rangeLoopOf(Dwarf_Die &block) {
  Dwarf_Die child;
  if (dwarf_child(&block, &child) != 0) {
    return std::nullopt;
  }
  std::optional<Dwarf_Die> range;
  std::optional<LoopBlock> found;
  do {
    if (isRangeVariable(&child)) {
      range = child;
    } else if (dwarf_tag(&child) == DW_TAG_variable && !found &&
               dwarf_hasattr(&child, DW_AT_decl_line) == 1) {
      found = LoopBlock{loopVariableOf(&child), dwarf_dieoffset(&block)};
    } else if (dwarf_tag(&child) == DW_TAG_lexical_block && !found) {
      Dwarf_Die inner;
      if (dwarf_child(&child, &inner) == 0 &&
          dwarf_tag(&inner) == DW_TAG_variable &&
          dwarf_hasattr(&inner, DW_AT_decl_line) == 1) {
        found = LoopBlock{loopVariableOf(&inner), dwarf_dieoffset(&child)};
      }
    }
  } while (dwarf_siblingof(&child, &child) == 0);
  if (!range || !found) {
    return std::nullopt;
  }
  // A reference is bound to a copy where it refers to another class than
  // the elements'.
  RangeLoop &loop = found->loop;
  const std::string element = elementClassOf(&*range);
  loop.copies =
      !loop.reference || (!element.empty() && element != loop.variableClass);
  return found;
}

/// The range-for loop of \p function, itself, not a call inlined into
/// it, whose own code holds \p address: in the loop's block or the block
/// of its variable, not in a block of the loop's body.
RangeLoop loopAt(const Dwarf_Die &function, Dwarf_Addr address) {
  std::optional<LoopBlock> loop;
  Dwarf_Die scope = function;
  for (bool deeper = true; deeper;) {
    deeper = false;
    Dwarf_Die child;
    if (dwarf_child(&scope, &child) != 0) {
      break;
    }
    do {
      const int tag = dwarf_tag(&child);
      if ((tag == DW_TAG_lexical_block || tag == DW_TAG_try_block ||
           tag == DW_TAG_catch_block) &&
          dwarf_haspc(&child, address) == 1) {
        if (std::optional<LoopBlock> found = rangeLoopOf(child)) {
          loop = std::move(found);
        } else if (loop && loop->variableBlock != dwarf_dieoffset(&child)) {
          loop.reset();
        }
        scope = child;
        deeper = true;
        break;
      }
    } while (dwarf_siblingof(&child, &child) == 0);
  }
  return loop ? loop->loop : RangeLoop{};
}

/// The row of \p unit's line table for \p address. Where the address is
/// in \p function itself, not in a call inlined into it, and its rows are
/// of the function's last line (its closing brace) from the very address
/// of a statement row of an earlier line, that row: g++ gives a call that
/// builds a braced temporary a statement row of the call's line, then, at
/// the same address, rows of the closing brace that cover the call.
Dwarf_Line *lineOf(Dwarf_Die &unit, Dwarf_Addr address, Dwarf_Die *function) {
  Dwarf_Lines *lines = nullptr;
  std::size_t count = 0;
  if (dwarf_getsrclines(&unit, &lines, &count) != 0) {
    return nullptr;
  }
  const auto row = [lines](std::size_t i) {
    struct {
      Dwarf_Line *line;
      Dwarf_Addr address = 0;
      int number = 0;
      bool statement = false;
      bool ends = false;
    } fields{dwarf_onesrcline(lines, i)};
    dwarf_lineaddr(fields.line, &fields.address);
    dwarf_lineno(fields.line, &fields.number);
    dwarf_linebeginstatement(fields.line, &fields.statement);
    dwarf_lineendsequence(fields.line, &fields.ends);
    return fields;
  };
  // The rows are in order of address: find the last at or before it.
  std::size_t after = 0;
  for (std::size_t high = count; after < high;) {
    const std::size_t middle = after + (high - after) / 2;
    if (row(middle).address <= address) {
      after = middle + 1;
    } else {
      high = middle;
    }
  }
  if (after == 0 || row(after - 1).ends) {
    return nullptr;
  }
  const auto found = row(after - 1);
  if (function == nullptr || found.statement) {
    return found.line;
  }
  std::size_t first = after - 1; // the first of the rows of its line
  while (first > 0 && !row(first - 1).ends &&
         row(first - 1).number == found.number) {
    --first;
  }
  const Dwarf_Addr start = row(first).address;
  const char *file = dwarf_linesrc(found.line, nullptr, nullptr);
  const auto inFile = [file](Dwarf_Line *line) {
    const char *name = dwarf_linesrc(line, nullptr, nullptr);
    return file != nullptr && name != nullptr && std::strcmp(file, name) == 0;
  };
  for (std::size_t k = 0; k < count; ++k) {
    const auto other = row(k);
    if (other.number > found.number && inFile(other.line) &&
        dwarf_haspc(function, other.address) == 1) {
      return found.line; // not the function's last line
    }
  }
  // Only rows of the same sequence and of the same function count: the
  // row just before a sequence's first one may end another function's
  // sequence at the same address (g++ -O0 puts each function written in
  // its class into a sequence of its own, one after the other).
  for (std::size_t i = first; i-- > 0 && row(i).address == start;) {
    const auto earlier = row(i);
    if (earlier.ends || dwarf_haspc(function, earlier.address) != 1) {
      break;
    }
    if (earlier.statement && earlier.number < found.number &&
        inFile(earlier.line)) {
      return earlier.line;
    }
  }
  return found.line;
}

} // namespace

bool isClosureName(std::string_view name) {
  return startsWith(name, "<lambda") || startsWith(name, "(lambda");
}

/// One module's debug information, and what was read of it.
class DwarfFrames::Module {
public:
  /// Reads \p fd, which it then owns; \p fd is closed if it holds none.
  explicit Module(int file) : fd(file), dwarf(dwarf_begin(file, DWARF_C_READ)) {
    if (dwarf != nullptr) {
      indexUnits();
    }
  }
  ~Module() {
    if (dwarf != nullptr) {
      dwarf_end(dwarf);
    }
    close(fd);
  }
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  /// The frames of \p address, innermost first.
  std::vector<SourceFrame> framesOf(std::uint64_t address) {
    std::vector<SourceFrame> frames;
    Dwarf_Die unit;
    if (!unitOf(address, unit)) {
      return frames;
    }
    std::vector<Dwarf_Die> chain;
    functionsAt(unit, address, chain);
    if (chain.empty()) {
      definitionAt(unit, address, chain);
    }
    SourceFrame place; // the line the next function out is at
    Dwarf_Die *notInlined = chain.size() == 1 ? &chain.front() : nullptr;
    if (Dwarf_Line *line = lineOf(unit, address, notInlined)) {
      int number = 0;
      dwarf_lineno(line, &number);
      place.file = pathOf(&unit, dwarf_linesrc(line, nullptr, nullptr));
      place.line = static_cast<unsigned>(number);
    }
    for (auto scope = chain.rbegin(); scope != chain.rend(); ++scope) {
      const DescribedFunction &function = described(&*scope);
      SourceFrame frame = place;
      frame.function = function.name;
      frame.compilerWritten = function.compilerWritten;
      frame.declaredBy = function.declaredBy;
      frame.loop = loopAt(*scope, address);
      frames.push_back(std::move(frame));
      place = {};
      Dwarf_Word callFile = 0;
      Dwarf_Word callLine = 0;
      Dwarf_Attribute attribute;
      if (dwarf_formudata(dwarf_attr(&*scope, DW_AT_call_file, &attribute),
                          &callFile) == 0 &&
          dwarf_formudata(dwarf_attr(&*scope, DW_AT_call_line, &attribute),
                          &callLine) == 0) {
        place.file = fileOf(&unit, callFile);
        place.line = static_cast<unsigned>(callLine);
      }
    }
    return frames;
  }

private:
  /// The code each compilation unit covers, for finding an address's.
  struct Range {
    Dwarf_Addr low;
    Dwarf_Addr high;
    Dwarf_Off unit;
    /// The highest end of this range and of every range that starts
    /// before it: below it, no range holds an address from there on.
    Dwarf_Addr reach;
    bool operator<(const Range &o) const { return low < o.low; }
  };

  /// Lists the code of every unit; .debug_aranges, which clang++ does not
  /// write, is not needed.
  void indexUnits() {
    anyUnit(dwarf, [this](Dwarf_Die &unit, Dwarf_Off unitOffset) {
      if (dwarf_tag(&unit) == DW_TAG_skeleton_unit) {
        Dwarf_Die split;
        splitUnits += 1;
        if (dwarf_cu_info(unit.cu, nullptr, nullptr, nullptr, &split, nullptr,
                          nullptr, nullptr) != 0 ||
            split.cu == nullptr || dwarf_tag(&split) != DW_TAG_compile_unit) {
          ++splitUnitsMissing;
        }
      }
      Dwarf_Addr base = 0;
      Dwarf_Addr low = 0;
      Dwarf_Addr high = 0;
      for (ptrdiff_t at = 0;
           (at = dwarf_ranges(&unit, at, &base, &low, &high)) > 0;) {
        ranges.push_back({low, high, unitOffset, high});
      }
      return false;
    });
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i) {
      ranges[i].reach = std::max(ranges[i].high, ranges[i - 1].reach);
    }
  }

  /// Finds the unit whose code holds \p address: for a skeleton unit
  /// (-gsplit-dwarf), the split unit of its .dwo file, which holds its
  /// functions, where libdw finds that file. The ranges that start at or
  /// below it are walked down only while one of them may still reach it:
  /// an address outside every unit is told at once.
  bool unitOf(std::uint64_t address, Dwarf_Die &unit) {
    auto after = std::upper_bound(ranges.begin(), ranges.end(),
                                  Range{address, address, 0, address});
    while (after != ranges.begin() && address < std::prev(after)->reach) {
      --after;
      if (address < after->high) {
        if (dwarf_offdie(dwarf, after->unit, &unit) == nullptr) {
          return false;
        }
        Dwarf_Die split;
        if (dwarf_tag(&unit) == DW_TAG_skeleton_unit &&
            dwarf_cu_info(unit.cu, nullptr, nullptr, nullptr, &split, nullptr,
                          nullptr, nullptr) == 0 &&
            split.cu != nullptr && dwarf_tag(&split) == DW_TAG_compile_unit) {
          unit = split;
        }
        return true;
      }
    }
    return false;
  }

  /// What the debug information says of the function \p die, read once.
  const DescribedFunction &described(Dwarf_Die *die) {
    const Dwarf_Off key = dwarf_dieoffset(die);
    auto found = functions.find(key);
    if (found == functions.end()) {
      found = functions.emplace(key, functionOf(die)).first;
    }
    return found->second;
  }

public:
  /// Whether a class named \p name declares a move constructor, looked up
  /// once.
  bool declaresMoveConstructor(const std::string &name) {
    auto found = movable.find(name);
    if (found == movable.end()) {
      found =
          movable.emplace(name, viewer::declaresMoveConstructor(dwarf, name))
              .first;
    }
    return found->second;
  }

  /// Whether the file holds debug information at all.
  bool readable() const { return dwarf != nullptr; }
  /// How many units are skeletons (-gsplit-dwarf) whose .dwo file was not
  /// found, of how many skeletons.
  std::pair<std::size_t, std::size_t> splitUnitsNotFound() const {
    return {splitUnitsMissing, splitUnits};
  }
  int file() const { return fd; }

private:
  int fd;
  Dwarf *dwarf;
  std::size_t splitUnits = 0;
  std::size_t splitUnitsMissing = 0;
  std::vector<Range> ranges;
  std::map<Dwarf_Off, DescribedFunction> functions;
  std::map<std::string, bool> movable; ///< by class name
};

DwarfFrames::DwarfFrames() = default;
DwarfFrames::~DwarfFrames() = default;

namespace {

/// Opens \p path without waiting, if it is a regular file: a FIFO or a
/// device named by a saved run would never end. -1, with errno set (0 for
/// a file of another kind), if not.
int openRegular(const std::string &path) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat file {};
  if (fd >= 0 && (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode))) {
    close(fd);
    errno = 0;
    return -1;
  }
  return fd;
}

/// The file name that a module whose debug information was moved out
/// (objcopy --only-keep-debug, then --add-gnu-debuglink) gives for it in
/// its .gnu_debuglink section; empty if it has none.
std::string debugLinkOf(int fd) {
  elf_version(EV_CURRENT);
  Elf *elf = elf_begin(fd, ELF_C_READ, nullptr);
  if (elf == nullptr) {
    return {};
  }
  std::string name;
  std::size_t names = 0;
  if (elf_getshdrstrndx(elf, &names) == 0) {
    for (Elf_Scn *section = elf_nextscn(elf, nullptr); section != nullptr;
         section = elf_nextscn(elf, section)) {
      GElf_Shdr header;
      const char *sectionName = gelf_getshdr(section, &header) != nullptr
                                    ? elf_strptr(elf, names, header.sh_name)
                                    : nullptr;
      if (sectionName != nullptr &&
          std::strcmp(sectionName, ".gnu_debuglink") == 0) {
        const Elf_Data *data = elf_getdata(section, nullptr);
        if (data != nullptr && data->d_buf != nullptr) {
          const auto *text = static_cast<const char *>(data->d_buf);
          name.assign(text, strnlen(text, data->d_size));
        }
        break;
      }
    }
  }
  elf_end(elf);
  return name.find('/') == std::string::npos ? name : std::string();
}

} // namespace

DwarfFrames::Module *DwarfFrames::open(const std::string &module) {
  const auto known = modules.find(module);
  if (known != modules.end()) {
    return known->second.get();
  }
  std::unique_ptr<Module> &opened = modules[module];
  const int fd = openRegular(module);
  if (fd < 0) {
    say(noStatementsText(module, errno));
    return nullptr;
  }
  opened = std::make_unique<Module>(fd);
  if (!opened->readable()) {
    // Its debug information may be in a file of its own, where gdb looks
    // for it: beside it, in .debug beside it, or under /usr/lib/debug.
    const std::string link = debugLinkOf(opened->file());
    if (!link.empty()) {
      const std::string folder = module.substr(0, module.rfind('/') + 1);
      for (const std::string &under :
           {folder, folder + ".debug/", "/usr/lib/debug" + folder}) {
        const int debug = openRegular(under + link);
        if (debug >= 0) {
          opened = std::make_unique<Module>(debug);
          if (opened->readable()) {
            return opened.get();
          }
        }
      }
      // The system's libraries keep theirs in packages seldom installed,
      // and hold none of the program's own code.
      if (module.rfind("/usr/", 0) != 0 && module.rfind("/lib", 0) != 0) {
        say(debugLinkMissingText(module, link));
      }
    }
  }
  const auto [missing, split] = opened->splitUnitsNotFound();
  if (missing > 0) {
    say(dwoMissingText(module, missing, split));
  }
  return opened.get();
}

std::vector<std::vector<SourceFrame>>
DwarfFrames::frames(const std::string &module,
                    const std::vector<std::uint64_t> &addresses) {
  std::vector<std::vector<SourceFrame>> frames(addresses.size());
  if (Module *opened = open(module)) {
    std::transform(
        addresses.begin(), addresses.end(), frames.begin(),
        [opened](std::uint64_t address) { return opened->framesOf(address); });
  }
  return frames;
}

bool DwarfFrames::declaresMoveConstructor(const std::string &module,
                                          const std::string &name) {
  Module *opened = open(module);
  return opened != nullptr && opened->readable() &&
         opened->declaresMoveConstructor(name);
}

} // namespace viewer
