#include "StackWalk.h"

#include <cstring>
#include <iterator>
#include <utility>

#if defined(__GLIBC__)
#include <unwind.h>
#endif
#if defined(__GLIBC__) && defined(__x86_64__)
#include <pthread.h>
#endif

namespace traced_string::records {

#if defined(__GLIBC__)

namespace {

/// At most this many frames lie between the walk's start and the member's
/// caller (the walker, the recorder, record(), announce(), the member, each
/// its own frame at -O0); past them, the caller was not found.
constexpr std::size_t kLibraryFrames = 8;

/// One frame as the unwinder reports it.
struct Reported {
  std::uintptr_t pc = 0;
  std::uintptr_t sp = 0;    ///< the stack pointer once its callee has returned
  bool interrupted = false; ///< stopped by a signal, not at a call
};

/// The unwinder's walk: skips the library's own frames up to the member's
/// caller, then keeps up to kStackDepth return addresses; and keeps every
/// frame it met, for the walker to learn their steps from.
struct Walk {
  std::uintptr_t caller = 0;
  Stack &stack;
  std::size_t skipped = 0;
  Reported met[kLibraryFrames + kStackDepth + 2] = {};
  std::size_t metCount = 0;
};

_Unwind_Reason_Code walkFrame(_Unwind_Context *context, void *data) {
  auto &walk = *static_cast<Walk *>(data);
  int interrupted = 0;
  const auto ip =
      static_cast<std::uintptr_t>(_Unwind_GetIPInfo(context, &interrupted));
  if (walk.metCount < std::size(walk.met)) {
    walk.met[walk.metCount++] = {
        ip, static_cast<std::uintptr_t>(_Unwind_GetCFA(context)),
        interrupted != 0};
  }
  if (walk.stack.depth == 0 && ip != walk.caller) {
    return ++walk.skipped > kLibraryFrames ? _URC_END_OF_STACK : _URC_NO_REASON;
  }
  walk.stack.frames[walk.stack.depth++] = ip;
  return walk.stack.depth == kStackDepth ? _URC_END_OF_STACK : _URC_NO_REASON;
}

/// The unwinder's call stack of the member that returns to \p caller, and
/// the frames it met on the way.
__attribute__((noinline)) void unwindFrom(Walk &walk) {
  _Unwind_Backtrace(walkFrame, &walk);
  if (walk.stack.depth == 0) { // the walk never met the caller: keep it alone
    walk.stack.frames[0] = walk.caller;
    walk.stack.depth = 1;
  }
}

} // namespace

#endif

#if defined(__GLIBC__) && defined(__x86_64__)

} // namespace traced_string::records

// The unwinder's own look-up of a frame description entry, which GCC's and
// LLVM's unwinders both export; only the entry is used here.
struct UnwindBases {
  void *text;
  void *data;
  void *function;
};
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const void *_Unwind_Find_FDE(const void *pc, UnwindBases *bases);

namespace traced_string::records {

namespace {

// --- Reading call frame information (.eh_frame) -----------------------------

/// The DWARF register numbers of x86-64 that a step involves.
constexpr std::uint64_t kStackPointer = 7;
constexpr std::uint64_t kReturnAddress = 16;
/// The largest step learnt; a frame never holds more.
constexpr std::int64_t kLargestStep = std::int64_t{1} << 24;

/// Reads the values of call frame information, never past its end.
class CfiReader {
public:
  CfiReader(const unsigned char *from, const unsigned char *to)
      : at(from), end(to) {}

  [[nodiscard]] bool good() const { return ok; }
  [[nodiscard]] bool more() const { return ok && at < end; }
  [[nodiscard]] const unsigned char *position() const { return at; }
  void fail() { ok = false; }

  template <typename T> T fixed() {
    T value{};
    if (!ok || static_cast<std::size_t>(end - at) < sizeof value) {
      ok = false;
      return value;
    }
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
  }

  std::uint8_t byte() { return fixed<std::uint8_t>(); }

  std::uint64_t uleb() { return leb(false); }
  std::int64_t sleb() { return static_cast<std::int64_t>(leb(true)); }

  void skip(std::uint64_t count) {
    if (!ok || static_cast<std::uint64_t>(end - at) < count) {
      ok = false;
      return;
    }
    at += count;
  }

  /// A pointer in the encoding \p encoding (DW_EH_PE_*): its value when it
  /// is absolute or relative to where it is written; any other kind can
  /// only be skipped, and gives 0 with \p known set false.
  std::uintptr_t pointer(std::uint8_t encoding, bool &known) {
    known = true;
    if (encoding == 0xFF) { // omitted
      return 0;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    const auto field = reinterpret_cast<std::uintptr_t>(at);
    std::uint64_t value = 0;
    switch (encoding & 0x0FU) {
    case 0x00: // absolute, pointer-sized
    case 0x04:
    case 0x0C:
      value = fixed<std::uint64_t>();
      break;
    case 0x01:
      value = uleb();
      break;
    case 0x02:
      value = fixed<std::uint16_t>();
      break;
    case 0x03:
      value = fixed<std::uint32_t>();
      break;
    case 0x09:
      value = static_cast<std::uint64_t>(sleb());
      break;
    case 0x0A:
      value = static_cast<std::uint64_t>(fixed<std::int16_t>());
      break;
    case 0x0B:
      value = static_cast<std::uint64_t>(fixed<std::int32_t>());
      break;
    default:
      ok = false;
      return 0;
    }
    switch (encoding & 0xF0U) {
    case 0x00:
      return value;
    case 0x10: // relative to the field
      return field + value;
    default:
      known = false;
      return 0;
    }
  }

private:
  /// A LEB128 number, its sign extended when \p isSigned.
  std::uint64_t leb(bool isSigned) {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
      const std::uint8_t b = byte();
      if (!ok || shift > 63) {
        ok = false;
        return 0;
      }
      value |= std::uint64_t{b & 0x7FU} << shift;
      if ((b & 0x80U) == 0) {
        if (isSigned && shift + 7 < 64 && (b & 0x40U) != 0) {
          value |= ~std::uint64_t{0} << (shift + 7);
        }
        return value;
      }
    }
  }

  const unsigned char *at;
  const unsigned char *end;
  bool ok = true;
};

/// A register's rule, as far as a step needs it.
enum class Rule : std::uint8_t { unknown, atOffset, undefined, other };

/// What the call frame information says at one address: where the frame's
/// CFA (its caller's stack pointer) is, and where its return address.
struct Row {
  std::uint64_t cfaRegister = 0;
  std::int64_t cfaOffset = 0;
  bool cfaByExpression = false;
  Rule returnAddress = Rule::unknown;
  std::int64_t returnAddressOffset = 0;
};

/// The parts of a common information entry that its frames' entries use.
struct Cie {
  std::uint64_t codeAlign = 1;
  std::int64_t dataAlign = 1;
  std::uint8_t pointerEncoding = 0;
  bool augmented = false; ///< 'z': entries carry augmentation data
  const unsigned char *instructions = nullptr;
  const unsigned char *end = nullptr;
};

/// A 4-byte entry length; 0 or the 64-bit escape are not read.
const unsigned char *entryEnd(CfiReader &reader) {
  const auto length = reader.fixed<std::uint32_t>();
  if (length == 0 || length == 0xFFFFFFFFU) {
    reader.fail();
    return nullptr;
  }
  return reader.position() + length;
}

/// Reads the common information entry at \p at; false for one that a step
/// cannot come from: a signal frame's ('S'), or an augmentation not known.
bool readCie(const unsigned char *at, Cie &cie) {
  CfiReader reader(at, at + 4);
  cie.end = entryEnd(reader);
  if (!reader.good()) {
    return false;
  }
  reader = CfiReader(reader.position(), cie.end);
  const auto id = reader.fixed<std::uint32_t>();
  const std::uint8_t version = reader.byte();
  if (id != 0 || (version != 1 && version != 3)) {
    return false;
  }
  const char *augmentation =
      reinterpret_cast<const char *>(reader.position()); // NOLINT
  const std::size_t augmentationLength = strnlen(
      augmentation, static_cast<std::size_t>(cie.end - reader.position()));
  reader.skip(augmentationLength + 1);
  cie.codeAlign = reader.uleb();
  cie.dataAlign = reader.sleb();
  const std::uint64_t returnColumn =
      version == 1 ? reader.byte() : reader.uleb();
  if (!reader.good() || returnColumn != kReturnAddress) {
    return false;
  }
  if (augmentationLength > 0) {
    if (augmentation[0] != 'z') {
      return false;
    }
    cie.augmented = true;
    const std::uint64_t dataLength = reader.uleb();
    const unsigned char *dataEnd = reader.position() + dataLength;
    for (std::size_t i = 1; i < augmentationLength && reader.good(); ++i) {
      bool known = false;
      switch (augmentation[i]) {
      case 'L':
        reader.byte();
        break;
      case 'P':
        reader.pointer(reader.byte(), known);
        break;
      case 'R':
        cie.pointerEncoding = reader.byte();
        break;
      default: // 'S', a signal frame, and anything else
        return false;
      }
    }
    if (!reader.good() || reader.position() > dataEnd || dataEnd > cie.end) {
      return false;
    }
    reader = CfiReader(dataEnd, cie.end);
  }
  cie.instructions = reader.position();
  return reader.good();
}

/// Runs the call frame instructions from \p reader up to the row for
/// \p target, which lies at or past \p location. \p initial is the row the
/// common information entry's own instructions left, for DW_CFA_restore.
bool run(CfiReader &reader, const Cie &cie, std::uintptr_t location,
         std::uintptr_t target, const Row &initial, Row &row) {
  Row remembered[8];
  std::size_t rememberedCount = 0;
  const auto setRule = [&row](std::uint64_t reg, Rule rule,
                              std::int64_t offset) {
    if (reg == kReturnAddress) {
      row.returnAddress = rule;
      row.returnAddressOffset = offset;
    }
  };
  const auto restore = [&row, &initial](std::uint64_t reg) {
    if (reg == kReturnAddress) {
      row.returnAddress = initial.returnAddress;
      row.returnAddressOffset = initial.returnAddressOffset;
    }
  };
  const auto advance = [&location, &cie, target](std::uint64_t delta) {
    location += static_cast<std::uintptr_t>(delta * cie.codeAlign);
    return location <= target;
  };
  while (reader.more()) {
    const std::uint8_t op = reader.byte();
    const auto low = static_cast<std::uint8_t>(op & 0x3FU);
    bool known = true;
    switch (op & 0xC0U) {
    case 0x40: // DW_CFA_advance_loc
      if (!advance(low)) {
        return true;
      }
      continue;
    case 0x80: // DW_CFA_offset
      setRule(low, Rule::atOffset,
              static_cast<std::int64_t>(reader.uleb()) * cie.dataAlign);
      continue;
    case 0xC0: // DW_CFA_restore
      restore(low);
      continue;
    default:
      break;
    }
    switch (op) {
    case 0x00: // DW_CFA_nop
      break;
    case 0x01: // DW_CFA_set_loc
      location = reader.pointer(cie.pointerEncoding, known);
      if (!known) {
        return false;
      }
      if (location > target) {
        return reader.good();
      }
      break;
    case 0x02: // DW_CFA_advance_loc1, 2, 4
      if (!advance(reader.byte())) {
        return reader.good();
      }
      break;
    case 0x03:
      if (!advance(reader.fixed<std::uint16_t>())) {
        return reader.good();
      }
      break;
    case 0x04:
      if (!advance(reader.fixed<std::uint32_t>())) {
        return reader.good();
      }
      break;
    case 0x05: { // DW_CFA_offset_extended
      const std::uint64_t reg = reader.uleb();
      setRule(reg, Rule::atOffset,
              static_cast<std::int64_t>(reader.uleb()) * cie.dataAlign);
      break;
    }
    case 0x06: // DW_CFA_restore_extended
      restore(reader.uleb());
      break;
    case 0x07: // DW_CFA_undefined
      setRule(reader.uleb(), Rule::undefined, 0);
      break;
    case 0x08: // DW_CFA_same_value
      setRule(reader.uleb(), Rule::other, 0);
      break;
    case 0x09:   // DW_CFA_register
    case 0x14:   // DW_CFA_val_offset
    case 0x15: { // DW_CFA_val_offset_sf
      // The second operand is only skipped: a signed LEB128 number takes
      // its bytes as an unsigned one does.
      const std::uint64_t reg = reader.uleb();
      reader.uleb();
      setRule(reg, Rule::other, 0);
      break;
    }
    case 0x0A: // DW_CFA_remember_state
      if (rememberedCount == std::size(remembered)) {
        return false;
      }
      remembered[rememberedCount++] = row;
      break;
    case 0x0B: // DW_CFA_restore_state
      if (rememberedCount == 0) {
        return false;
      }
      row = remembered[--rememberedCount];
      break;
    case 0x0C: // DW_CFA_def_cfa
      row.cfaRegister = reader.uleb();
      row.cfaOffset = static_cast<std::int64_t>(reader.uleb());
      row.cfaByExpression = false;
      break;
    case 0x0D: // DW_CFA_def_cfa_register
      row.cfaRegister = reader.uleb();
      row.cfaByExpression = false;
      break;
    case 0x0E: // DW_CFA_def_cfa_offset
      row.cfaOffset = static_cast<std::int64_t>(reader.uleb());
      break;
    case 0x0F: // DW_CFA_def_cfa_expression
      reader.skip(reader.uleb());
      row.cfaByExpression = true;
      break;
    case 0x10:   // DW_CFA_expression
    case 0x16: { // DW_CFA_val_expression
      const std::uint64_t reg = reader.uleb();
      reader.skip(reader.uleb());
      setRule(reg, Rule::other, 0);
      break;
    }
    case 0x11: { // DW_CFA_offset_extended_sf
      const std::uint64_t reg = reader.uleb();
      setRule(reg, Rule::atOffset, reader.sleb() * cie.dataAlign);
      break;
    }
    case 0x12: // DW_CFA_def_cfa_sf
      row.cfaRegister = reader.uleb();
      row.cfaOffset = reader.sleb() * cie.dataAlign;
      row.cfaByExpression = false;
      break;
    case 0x13: // DW_CFA_def_cfa_offset_sf
      row.cfaOffset = reader.sleb() * cie.dataAlign;
      break;
    case 0x2E: // DW_CFA_GNU_args_size
      reader.uleb();
      break;
    case 0x2F: { // DW_CFA_GNU_negative_offset_extended
      const std::uint64_t reg = reader.uleb();
      setRule(reg, Rule::atOffset,
              -static_cast<std::int64_t>(reader.uleb()) * cie.dataAlign);
      break;
    }
    default:
      return false;
    }
  }
  return reader.good();
}

/// How the frame whose return address is \p pc steps to its caller's, as
/// its call frame information says. The row is the one for the call
/// instruction, just before \p pc (a call may be a function's last
/// instruction).
Step stepAt(std::uintptr_t pc) {
  Step step;
  step.pc = pc;
  UnwindBases bases{};
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
  const auto *call = reinterpret_cast<const void *>(pc - 1);
  const void *found = _Unwind_Find_FDE(call, &bases);
  if (found == nullptr) {
    return step;
  }
  const auto *fde = static_cast<const unsigned char *>(found);
  CfiReader reader(fde, fde + 8);
  const unsigned char *end = entryEnd(reader);
  const unsigned char *pointerField = reader.position();
  const auto ciePointer = reader.fixed<std::uint32_t>();
  Cie cie;
  if (!reader.good() || ciePointer == 0 ||
      !readCie(pointerField - ciePointer, cie)) {
    return step;
  }
  reader = CfiReader(reader.position(), end);
  bool known = false;
  const std::uintptr_t start = reader.pointer(cie.pointerEncoding, known);
  bool sized = false;
  const std::uintptr_t size = reader.pointer(
      static_cast<std::uint8_t>(cie.pointerEncoding & 0x0FU), sized);
  if (!known || !sized || !reader.good() || pc - 1 < start ||
      pc - 1 - start >= size) {
    return step;
  }
  if (cie.augmented) {
    reader.skip(reader.uleb());
  }
  Row initial;
  CfiReader cieReader(cie.instructions, cie.end);
  if (!run(cieReader, cie, 0, 0, initial, initial)) {
    return step;
  }
  Row row = initial;
  if (!run(reader, cie, start, pc - 1, initial, row)) {
    return step;
  }
  if (row.returnAddress == Rule::undefined) {
    step.kind = Step::Kind::last;
  } else if (row.returnAddress == Rule::atOffset &&
             row.returnAddressOffset == -8 && !row.cfaByExpression &&
             row.cfaRegister == kStackPointer && row.cfaOffset >= 8 &&
             row.cfaOffset <= kLargestStep) {
    step.kind = Step::Kind::offset;
    step.offset = static_cast<std::uint32_t>(row.cfaOffset);
  }
  return step;
}

// --- Walking ----------------------------------------------------------------

/// The calling thread's stack: from its lowest address to just past its
/// highest; empty where it cannot be known. Asked once per thread.
struct ThreadStack {
  std::uintptr_t lowest = 0;
  std::uintptr_t top = 0;
  bool known = false;

  [[nodiscard]] bool holds(std::uintptr_t from, std::uintptr_t to) const {
    return lowest <= from && from <= to && to <= top;
  }
};

const ThreadStack &threadStack() {
  thread_local ThreadStack stack;
  if (!stack.known) {
    stack.known = true;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      void *lowest = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
        stack.lowest = reinterpret_cast<std::uintptr_t>(lowest); // NOLINT
        stack.top = stack.lowest + size;
      }
      pthread_attr_destroy(&attributes);
    }
  }
  return stack;
}

/// The word at \p address, which the caller has found inside the stack.
std::uintptr_t wordAt(std::uintptr_t address) {
  std::uintptr_t word = 0;
  std::memcpy(&word, reinterpret_cast<const void *>(address), // NOLINT
              sizeof word);
  return word;
}

std::size_t slotOf(std::uintptr_t pc, std::size_t size) {
  return static_cast<std::size_t>((pc * 0x9E3779B97F4A7C15U) >> 32U) &
         (size - 1);
}

constexpr std::size_t kFirstSteps = 1024;
constexpr std::size_t kMostSteps = 65536;

} // namespace

const Step *StackWalker::find(std::uintptr_t pc) const {
  if (steps.empty()) {
    return nullptr;
  }
  for (std::size_t i = slotOf(pc, steps.size());;
       i = (i + 1) & (steps.size() - 1)) {
    if (steps[i].pc == pc) {
      return &steps[i];
    }
    if (steps[i].pc == 0) {
      return nullptr;
    }
  }
}

void StackWalker::learn(const Step &step) {
  if (step.pc == 0 || find(step.pc) != nullptr) {
    return;
  }
  if (4 * (used + 1) > 3 * steps.size()) {
    std::vector<Step> old;
    old.swap(steps);
    // Past the largest table, start again rather than grow without end.
    const std::size_t size = old.empty()               ? kFirstSteps
                             : old.size() < kMostSteps ? 2 * old.size()
                                                       : old.size();
    steps.assign(size, Step{});
    used = 0;
    if (size > old.size()) {
      for (const Step &kept : old) {
        if (kept.pc != 0) {
          learn(kept);
        }
      }
    }
  }
  std::size_t i = slotOf(step.pc, steps.size());
  while (steps[i].pc != 0) {
    i = (i + 1) & (steps.size() - 1);
  }
  steps[i] = step;
  ++used;
}

void StackWalker::forget() {
  steps.assign(steps.size(), Step{});
  used = 0;
}

/// Walks from the frame whose return address is \p pc and whose stack
/// pointer is \p sp by the steps learnt, reading only the thread's own
/// stack, between \p sp and its top. False, with \p stack left partly filled,
/// as soon as a step is not known, cannot be taken this way, or would leave the
/// stack: the unwinder must walk it.
bool StackWalker::walkLearnt(std::uintptr_t caller, std::uintptr_t pc,
                             std::uintptr_t sp, Stack &stack) const {
  const ThreadStack &thread = threadStack();
  std::size_t skipped = 0;
  for (;;) {
    if (stack.depth == 0 && pc != caller) {
      if (++skipped > kLibraryFrames) {
        return false;
      }
    } else {
      stack.frames[stack.depth++] = pc;
      if (stack.depth == kStackDepth) {
        return true;
      }
    }
    const Step *step = find(pc);
    if (step == nullptr || step->kind == Step::Kind::unwinder) {
      return false;
    }
    if (step->kind == Step::Kind::last) {
      return true;
    }
    const std::uintptr_t cfa = sp + step->offset;
    if (!thread.holds(sp, cfa)) {
      return false;
    }
    pc = wordAt(cfa - 8);
    sp = cfa;
    if (pc == 0) { // the outermost frame's return address
      return true;
    }
  }
}

/// Walks with the unwinder, and learns the steps of the frames it met: each
/// step as the call frame information gives it, checked against where the
/// unwinder found the next frame.
void StackWalker::unwind(std::uintptr_t caller, Stack &stack) {
  Walk walk{caller, stack};
  unwindFrom(walk);
  const ThreadStack &thread = threadStack();
  for (std::size_t i = 0; i < walk.metCount; ++i) {
    const Reported &frame = walk.met[i];
    if (frame.interrupted || find(frame.pc) != nullptr) {
      continue;
    }
    Step step = stepAt(frame.pc);
    if (step.kind == Step::Kind::offset && i + 1 < walk.metCount) {
      const Reported &next = walk.met[i + 1];
      const std::uintptr_t cfa = frame.sp + step.offset;
      // The return address is read back only where the thread's stack
      // holds it: a signal handler may run on a stack of its own.
      if (next.sp != cfa ||
          (thread.holds(frame.sp, cfa) && wordAt(cfa - 8) != next.pc)) {
        step.kind = Step::Kind::unwinder;
      }
    }
    learn(step);
  }
}

__attribute__((noinline)) void StackWalker::walk(const void *caller,
                                                 Stack &stack, bool learnt) {
  // This function's own frame: the return address in its caller, just
  // below its CFA, which is the caller's stack pointer once it returns.
  const auto sp = reinterpret_cast<std::uintptr_t>( // NOLINT
      __builtin_dwarf_cfa());
  const auto pc = reinterpret_cast<std::uintptr_t>( // NOLINT
      __builtin_return_address(0));
  const auto from = reinterpret_cast<std::uintptr_t>(caller); // NOLINT
  if (from == 0) {
    return;
  }
  if (!learnt) {
    Walk walk{from, stack};
    unwindFrom(walk);
    return;
  }
  if (threadStack().holds(sp - 8, sp) && wordAt(sp - 8) == pc &&
      walkLearnt(from, pc, sp, stack)) {
    return;
  }
  stack = Stack{};
  unwind(from, stack);
}

#elif defined(__GLIBC__)

void StackWalker::walk(const void *caller, Stack &stack, bool) {
  if (caller != nullptr) {
    Walk walk{reinterpret_cast<std::uintptr_t>(caller), stack}; // NOLINT
    unwindFrom(walk);
  }
}

void StackWalker::forget() {}

#else

void StackWalker::walk(const void *, Stack &, bool) {}

void StackWalker::forget() {}

#endif

} // namespace traced_string::records
