/*
 * Makes the records file, then opens a reader on it; next() uses the reader only while failure is
 * 0, since it may not exist otherwise.
 */
#include "records/MappedPieces.h"

#include <cerrno>
#include <utility>

namespace viewer {

MappedPieces::MappedPieces(std::string file) : path(std::move(file)) {
  if (!traced_string::records::createMappedRecords(path)) {
    failure = errno;
    return;
  }
  reader.emplace(path);
  if (!reader->opened()) {
    failure = errno;
  }
}

std::string_view MappedPieces::next() {
  return failure == 0 ? reader->next(allEnded) : std::string_view{};
}

} // namespace viewer
