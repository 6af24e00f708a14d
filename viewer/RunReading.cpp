#include "RunReading.h"

#include "FilePieces.h"
#include "Messages.h"
#include "records/MappedPieces.h"
#include "run/Process.h"
#include "run/Signals.h"
#include "run/TemporaryDirectory.h"
#include "views/Wording.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace {

/// The most records read ahead of the output that shows them: the rest
/// wait in the file until a trace line or the run's end needs them.
constexpr std::size_t kRecordsAhead = 65536;

/// Makes \p file the source of \p builder's records.
template <typename Pieces>
void readRecordsFrom(Pieces &file, RunBuilder &builder) {
  builder.setRecordSource([&file, &builder] {
    const std::string_view piece = file.next();
    builder.addRecords(piece);
    return !piece.empty();
  });
}

/// Reads records from \p file while fewer than kRecordsAhead wait.
template <typename Pieces> void readAhead(Pieces &file, RunBuilder &builder) {
  while (builder.recordsHeld() < kRecordsAhead) {
    const std::string_view piece = file.next();
    if (piece.empty()) {
      return;
    }
    builder.addRecords(piece);
  }
}

RunRead stopWith(int status) {
  RunRead read;
  read.stop = status;
  return read;
}

/// Why the records read through \p mapped, called \p name, could not be
/// read whole, or empty.
std::optional<std::string> mappedFailure(const MappedPieces &mapped,
                                         const std::string &name) {
  if (mapped.cutShort()) {
    return cannotReadText(name, cutShortText());
  }
  if (mapped.error() != 0) {
    return cannotReadText(name, mapped.error());
  }
  return std::nullopt;
}

} // namespace

std::string currentDirectory() {
  std::string buffer(4096, '\0');
  return getcwd(buffer.data(), buffer.size()) != nullptr ? buffer.c_str()
                                                         : std::string();
}

RunRead runInto(const std::vector<std::string> &program, RunBuilder &builder) {
  RunRead read;
  // From here until the folder is gone, the ending signals go to the
  // program, and end the viewer only once the folder is removed.
  const CaughtSignals signals;
  const TemporaryDirectory directory;
  if (!directory.made()) {
    say(programFailureText(ProgramStep::makeFolder, program.front(), errno));
    return stopWith(kOwnFailure);
  }
  const std::string recordsFile = directory.file("records.jsonl");
  MappedPieces records(recordsFile);
  readRecordsFrom(records, builder);
  // Each piece of output is shown as it comes, with the records written
  // before it: a record always precedes its trace line.
  const Started started =
      runProgram(program, {{"TRACED_STRING_EVENTS", recordsFile}},
                 [&](std::string_view piece) {
                   readAhead(records, builder);
                   builder.addOutput(piece);
                   if (piece.empty()) {
                     std::cout.flush(); // the program paused: show what came
                   }
                 });
  if (!started.ran) {
    say(programFailureText(ProgramStep::run, program.front(), started.error));
    return stopWith(started.error == ENOENT ? kNotFound : kCannotRun);
  }
  if (const int signal = CaughtSignals::firstEnding(); signal != 0) {
    return stopWith(kSignalled + signal);
  }
  if (started.interruption != 0) {
    return stopWith(kSignalled + started.interruption);
  }
  if (!started.ending) {
    say(programFailureText(ProgramStep::waitFor, program.front(),
                           started.error));
    return stopWith(kOwnFailure);
  }
  read.ending = started.ending;
  // The rest of the records are read before the folder goes.
  records.ended();
  builder.finish();
  if (const auto failure = mappedFailure(records, runRecordsName())) {
    read.failures.push_back(*failure);
  }
  return read;
}

namespace {

/// Reads a saved run's \p output and \p records into \p builder: both a
/// piece at a time, the records ahead of the output they explain (every
/// record comes before its trace line), so that a run of any length is
/// shown holding only the records not yet shown.
template <typename Records>
RunRead readSavedFrom(FilePieces &output, Records &records,
                      RunBuilder &builder) {
  readRecordsFrom(records, builder);
  for (std::string_view piece = output.next(); !piece.empty();
       piece = output.next()) {
    readAhead(records, builder);
    builder.addOutput(piece);
  }
  builder.finish();
  RunRead read;
  if (output.error() != 0) {
    read.failures.push_back(cannotReadText(output.name(), output.problem()));
  }
  return read;
}

} // namespace

RunRead readSavedInto(const std::string &outputFile,
                      const std::string &recordsFile, RunBuilder &builder) {
  FilePieces output(outputFile, false);
  FilePieces records(recordsFile, false);
  const std::array<FilePieces *, 2> files = {&output, &records};
  const auto *unreadable =
      std::find_if(files.begin(), files.end(),
                   [](FilePieces *file) { return !file->open(); });
  if (unreadable != files.end()) {
    say(cannotReadText((*unreadable)->name(), (*unreadable)->problem()));
    return stopWith(kOwnFailure);
  }
  // A records file the program wrote through the mapping, as the viewer
  // has it written: its slots are read, not its bytes.
  if (MappedPieces::isMapped(recordsFile)) {
    MappedPieces mapped(recordsFile, MappedPieces::Written{});
    RunRead read = readSavedFrom(output, mapped, builder);
    if (const auto failure = mappedFailure(mapped, recordsFile)) {
      read.failures.push_back(*failure);
    }
    return read;
  }
  RunRead read = readSavedFrom(output, records, builder);
  if (records.error() != 0) {
    read.failures.push_back(cannotReadText(records.name(), records.problem()));
  }
  return read;
}

std::optional<std::string> missingRecords(const Model &model) {
  if (model.counts.traceLines > 0 && model.records.size() == 0) {
    return noRecordsText();
  }
  return std::nullopt;
}

/// The fewest bytes of output a line of the view stands for, about: a
/// trace line takes 12 to 40.
constexpr off_t kBytesPerEvent = 16;

void reserveEventsFor(const std::string &file, Model &model) {
  struct stat status {};
  if (stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    model.events.reserve(
        static_cast<std::size_t>(status.st_size / kBytesPerEvent));
  }
}

} // namespace viewer
