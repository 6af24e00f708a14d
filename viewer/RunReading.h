// Reading a run into a model: running a program with its records on, or
// reading a saved run, a piece at a time, the records ahead of the output
// they explain. Shared by the view of one run and the comparison of two.
#ifndef TRACED_STRING_VIEWER_RUNREADING_H
#define TRACED_STRING_VIEWER_RUNREADING_H

#include "model/RunBuilder.h"
#include "run/Waiting.h"

#include <optional>
#include <string>
#include <vector>

namespace viewer {

constexpr int kUsageError = 2;
constexpr int kOwnFailure = 125;
constexpr int kCannotRun = 126; // found, but not allowed to run
constexpr int kNotFound = 127;
constexpr int kSignalled = 128; // + the signal's number

/// The current folder, or empty if it cannot be told.
std::string currentDirectory();

/// What reading a run found.
struct RunRead {
  /// The viewer's exit status if it must stop here (the program could not
  /// run, a signal came, ...: what to say has been said); otherwise empty.
  std::optional<int> stop;
  /// How the program ended; empty for a saved run.
  std::optional<Ending> ending;
  /// What the viewer failed to read: what was read is still shown.
  std::vector<std::string> failures;
};

/// Runs \p program with its records on, into \p builder, which it
/// finishes. The ending signals go to the program while it runs, and end
/// the viewer only once its temporary folder is removed.
RunRead runInto(const std::vector<std::string> &program, RunBuilder &builder);

/// Reads the saved run of \p output and \p records into \p builder, which
/// it finishes.
RunRead readSavedInto(const std::string &output, const std::string &records,
                      RunBuilder &builder);

/// A failure to tell when the program's output has trace lines and no run
/// record explains them, or empty.
std::optional<std::string> missingRecords(const Model &model);

/// Makes room in \p model for the events of the saved output \p file at
/// once, rather than moving them each time the room runs out: a model that
/// keeps its events then holds them once, never twice while they move.
void reserveEventsFor(const std::string &file, Model &model);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RUNREADING_H
