#include "stack/CallFrameInfo.h"

#include "stack/CfiReader.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#if defined(__GLIBC__) && defined(__x86_64__)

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

/// The DWARF register numbers of x86-64 that a step involves.
constexpr std::uint64_t kStackPointer = 7;
constexpr std::uint64_t kReturnAddress = 16;
/// The largest step learnt; a frame never holds more.
constexpr std::int64_t kLargestStep = std::int64_t{1} << 24;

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

/// The call frame instructions of one entry, run from the entry's first
/// address up to the row for a target address.
class RowRunner {
public:
  /// Runs from \p reader up to the row for \p target, which lies at or
  /// past \p location, into \p row. \p initial is the row the common
  /// information entry's own instructions left, for DW_CFA_restore.
  RowRunner(CfiReader &instructions, const Cie &entry, std::uintptr_t from,
            std::uintptr_t to, const Row &initialRow, Row &result)
      : reader(instructions), cie(entry), location(from), target(to),
        initial(initialRow), row(result) {}

  /// False where the instructions cannot be read or hold one not known.
  bool run() {
    while (reader.more()) {
      const Outcome outcome = step(reader.byte());
      if (outcome != Outcome::next) {
        return outcome == Outcome::reached && reader.good();
      }
    }
    return reader.good();
  }

private:
  /// What an instruction leaves: go on, the target's row reached, or an
  /// instruction that cannot be run; or, for one family of instructions,
  /// an instruction of another.
  enum class Outcome : std::uint8_t { next, reached, failed, otherFamily };

  /// Runs the instruction \p op.
  Outcome step(std::uint8_t op) {
    if ((op & 0xC0U) != 0) {
      return withOperandInOpcode(op);
    }
    Outcome outcome = moveLocation(op);
    if (outcome == Outcome::otherFamily) {
      outcome = defineCfa(op);
    }
    if (outcome == Outcome::otherFamily) {
      outcome = setRegisterRule(op);
    }
    if (outcome == Outcome::otherFamily) {
      outcome = keepState(op);
    }
    return outcome == Outcome::otherFamily ? Outcome::failed : outcome;
  }

  /// DW_CFA_advance_loc, DW_CFA_offset and DW_CFA_restore, whose first
  /// operand is the opcode's low 6 bits.
  Outcome withOperandInOpcode(std::uint8_t op) {
    const auto low = static_cast<std::uint8_t>(op & 0x3FU);
    switch (op & 0xC0U) {
    case 0x40: // DW_CFA_advance_loc
      return advance(low);
    case 0x80: // DW_CFA_offset
      setRule(low, Rule::atOffset,
              static_cast<std::int64_t>(reader.uleb()) * cie.dataAlign);
      return Outcome::next;
    default: // 0xC0, DW_CFA_restore
      restore(low);
      return Outcome::next;
    }
  }

  /// The instructions that move to a later address, and those that do
  /// nothing a step needs.
  Outcome moveLocation(std::uint8_t op) {
    bool known = true;
    switch (op) {
    case 0x00: // DW_CFA_nop
      return Outcome::next;
    case 0x01: // DW_CFA_set_loc
      location = reader.pointer(cie.pointerEncoding, known);
      if (!known) {
        return Outcome::failed;
      }
      return location > target ? Outcome::reached : Outcome::next;
    case 0x02: // DW_CFA_advance_loc1, 2, 4
      return advance(reader.byte());
    case 0x03:
      return advance(reader.fixed<std::uint16_t>());
    case 0x04:
      return advance(reader.fixed<std::uint32_t>());
    case 0x2E: // DW_CFA_GNU_args_size
      reader.uleb();
      return Outcome::next;
    default:
      return Outcome::otherFamily;
    }
  }

  /// The instructions that say where the CFA is.
  Outcome defineCfa(std::uint8_t op) {
    switch (op) {
    case 0x0C: // DW_CFA_def_cfa
      row.cfaRegister = reader.uleb();
      row.cfaOffset = static_cast<std::int64_t>(reader.uleb());
      row.cfaByExpression = false;
      return Outcome::next;
    case 0x0D: // DW_CFA_def_cfa_register
      row.cfaRegister = reader.uleb();
      row.cfaByExpression = false;
      return Outcome::next;
    case 0x0E: // DW_CFA_def_cfa_offset
      row.cfaOffset = static_cast<std::int64_t>(reader.uleb());
      return Outcome::next;
    case 0x0F: // DW_CFA_def_cfa_expression
      reader.skip(reader.uleb());
      row.cfaByExpression = true;
      return Outcome::next;
    case 0x12: // DW_CFA_def_cfa_sf
      row.cfaRegister = reader.uleb();
      row.cfaOffset = reader.sleb() * cie.dataAlign;
      row.cfaByExpression = false;
      return Outcome::next;
    case 0x13: // DW_CFA_def_cfa_offset_sf
      row.cfaOffset = reader.sleb() * cie.dataAlign;
      return Outcome::next;
    default:
      return Outcome::otherFamily;
    }
  }

  /// The instructions that give a register its rule.
  Outcome setRegisterRule(std::uint8_t op) {
    switch (op) {
    case 0x05: { // DW_CFA_offset_extended
      const std::uint64_t reg = reader.uleb();
      setRule(reg, Rule::atOffset,
              static_cast<std::int64_t>(reader.uleb()) * cie.dataAlign);
      return Outcome::next;
    }
    case 0x06: // DW_CFA_restore_extended
      restore(reader.uleb());
      return Outcome::next;
    case 0x07: // DW_CFA_undefined
      setRule(reader.uleb(), Rule::undefined, 0);
      return Outcome::next;
    case 0x08: // DW_CFA_same_value
      setRule(reader.uleb(), Rule::other, 0);
      return Outcome::next;
    case 0x09:   // DW_CFA_register
    case 0x14:   // DW_CFA_val_offset
    case 0x15: { // DW_CFA_val_offset_sf
      // The second operand is only skipped: a signed LEB128 number takes
      // its bytes as an unsigned one does.
      const std::uint64_t reg = reader.uleb();
      reader.uleb();
      setRule(reg, Rule::other, 0);
      return Outcome::next;
    }
    case 0x10:   // DW_CFA_expression
    case 0x16: { // DW_CFA_val_expression
      const std::uint64_t reg = reader.uleb();
      reader.skip(reader.uleb());
      setRule(reg, Rule::other, 0);
      return Outcome::next;
    }
    case 0x11: { // DW_CFA_offset_extended_sf
      const std::uint64_t reg = reader.uleb();
      setRule(reg, Rule::atOffset, reader.sleb() * cie.dataAlign);
      return Outcome::next;
    }
    case 0x2F: { // DW_CFA_GNU_negative_offset_extended
      const std::uint64_t reg = reader.uleb();
      setRule(reg, Rule::atOffset,
              -static_cast<std::int64_t>(reader.uleb()) * cie.dataAlign);
      return Outcome::next;
    }
    default:
      return Outcome::otherFamily;
    }
  }

  /// DW_CFA_remember_state and DW_CFA_restore_state.
  Outcome keepState(std::uint8_t op) {
    switch (op) {
    case 0x0A: // DW_CFA_remember_state
      if (rememberedCount == std::size(remembered)) {
        return Outcome::failed;
      }
      remembered[rememberedCount++] = row;
      return Outcome::next;
    case 0x0B: // DW_CFA_restore_state
      if (rememberedCount == 0) {
        return Outcome::failed;
      }
      row = remembered[--rememberedCount];
      return Outcome::next;
    default:
      return Outcome::otherFamily;
    }
  }

  /// Moves \p delta code units on; the target's row is reached where that
  /// passes it.
  Outcome advance(std::uint64_t delta) {
    location += static_cast<std::uintptr_t>(delta * cie.codeAlign);
    return location <= target ? Outcome::next : Outcome::reached;
  }

  /// Gives \p reg the rule \p rule; only the return address's is kept.
  void setRule(std::uint64_t reg, Rule rule, std::int64_t offset) {
    if (reg == kReturnAddress) {
      row.returnAddress = rule;
      row.returnAddressOffset = offset;
    }
  }

  /// Gives \p reg back the rule of the initial row.
  void restore(std::uint64_t reg) {
    if (reg == kReturnAddress) {
      row.returnAddress = initial.returnAddress;
      row.returnAddressOffset = initial.returnAddressOffset;
    }
  }

  CfiReader &reader;
  const Cie &cie;
  std::uintptr_t location;
  const std::uintptr_t target;
  const Row &initial;
  Row &row;
  Row remembered[8];
  std::size_t rememberedCount = 0;
};

} // namespace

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
  if (!RowRunner(cieReader, cie, 0, 0, initial, initial).run()) {
    return step;
  }
  Row row = initial;
  if (!RowRunner(reader, cie, start, pc - 1, initial, row).run()) {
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

} // namespace traced_string::records

#endif
