// The layout of a records file written through a shared mapping: a header
// whose word `end` says how far the file is reserved, then one slot per
// write, each a word saying whether and how much it holds, then the text.
// Several processes reserve their slots in the one file with an atomic
// addition on `end`, so none ever writes over another's.
#ifndef TRACED_STRING_RECORDS_MAPPEDLAYOUT_H
#define TRACED_STRING_RECORDS_MAPPEDLAYOUT_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace traced_string::records::mapped {

/// The file's first bytes. A records file that begins with them is
/// written through the mapping; any other is appended to.
constexpr std::string_view kMagic{"\xffTSRMAP\n", 8};

/// Where the word `end` lies: the offset of the first byte no slot has
/// reserved yet, little-endian like every word of the file.
constexpr std::size_t kEndOffset = 8;

/// The header's size, and so the first slot's offset.
constexpr std::size_t kHeaderSize = 64;

/// A slot's first word, once its text is written: this flag with the
/// text's size in the low 32 bits. Records are ASCII JSON, so no byte of a
/// slot's text is 0xFF: a reader that meets a slot never committed finds
/// the next one by the flag in the top byte of an aligned word.
constexpr std::uint64_t kCommitted = 0xFFULL << 56U;

/// The bytes a slot for \p textSize bytes of text takes: its word, the
/// text, and zeros up to the next multiple of 8.
constexpr std::size_t slotSize(std::size_t textSize) {
  return 8 + ((textSize + 7) & ~std::size_t{7});
}

/// Whether \p word is the first word of a committed slot.
constexpr bool isCommitted(std::uint64_t word) {
  return (word & (0xFFULL << 56U)) == kCommitted;
}

/// The size of the text in the slot that \p word commits.
constexpr std::size_t textSizeOf(std::uint64_t word) {
  return static_cast<std::size_t>(word & 0xFFFFFFFFU);
}

} // namespace traced_string::records::mapped

#endif // TRACED_STRING_RECORDS_MAPPEDLAYOUT_H
