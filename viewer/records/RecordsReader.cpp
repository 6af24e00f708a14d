/*
 * Cuts incoming pieces into lines, parses each and passes the outcome to one of three handlers.
 * Both add() and finish() go through endLine(), which also resets the state carried between
 * pieces.
 */
#include "records/RecordsReader.h"
#include "views/Wording.h"

#include <utility>
#include <variant>

namespace viewer {

RecordsReader::RecordsReader(Handlers given) : handlers(std::move(given)) {}

void RecordsReader::add(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view part = text.substr(0, end);
    if (end != std::string_view::npos && pending.empty() && !tooLong &&
        part.size() <= kMaxRecordLine) {
      // A whole line in this piece is read where it lies, the rest of the
      // piece after it.
      endLine(part, text.size() - part.size());
    } else {
      // On overflow pending is left as it is, so it stays within kMaxRecordLine bytes however long
      // the line runs.
      if (pending.size() + part.size() > kMaxRecordLine) {
        tooLong = true;
      } else {
        pending.append(part);
      }
      if (end == std::string_view::npos) {
        break;
      }
      endLine(pending);
    }
    // A line feed was found on either path here, so end + 1 cannot wrap.
    text.remove_prefix(end + 1);
  }
}

void RecordsReader::finish() {
  if (!pending.empty() || tooLong) {
    endLine(pending);
  }
}

void RecordsReader::endLine(std::string_view line, std::size_t readableAfter) {
  // Empty and refused lines count too, which keeps reported numbers in step with the file.
  ++lines;
  if (tooLong) {
    handlers.problem(
        leftOutText(lines, recordProblemText(RecordProblem::tooLong)));
  } else if (!line.empty()) {
    auto parsed = parseRecordLine(line, readableAfter);
    if (auto *why = std::get_if<std::string>(&parsed)) {
      handlers.problem(leftOutText(lines, *why));
    } else if (auto *module = std::get_if<ModuleLine>(&parsed)) {
      module->pid = processes.keyOf(module->pid, module->recorder);
      handlers.module(std::move(*module));
    } else {
      auto &record = std::get<Record>(parsed);
      record.pid = processes.keyOf(record.pid, record.recorder);
      handlers.record(std::move(record));
    }
  }
  // Cleared last, because line may be a view of pending.
  pending.clear();
  tooLong = false;
}

} // namespace viewer
