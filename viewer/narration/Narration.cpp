/*
 * Gathers the sentences, marks and arrows for one event, or the texts for one statement, into a
 * value that callers can print. narrate() draws on the pattern functions, marksOf(), arrowsOf()
 * and eventNotes(); narrateStatement() does the same for a statement's place, source and paths.
 */
#include "narration/Narration.h"

#include "text/Text.h"
#include "views/Wording.h"

namespace viewer {

std::string_view classOf(NoteKind kind) {
  switch (kind) {
  case NoteKind::library:
    return "library";
  case NoteKind::unwinding:
    return "unwinding";
  case NoteKind::notMoved:
    return "not-moved";
  case NoteKind::movedFrom:
    return "moved-from";
  }
  return {};
}

StatementNarration narrateStatement(const Statement &statement) {
  StatementNarration told;
  told.where = placeText(statement);
  told.source = showOutput(statement.text);
  told.callers = callersText(statement);
  told.path = pathText(statement);
  if (std::string why = libraryText(statement); !why.empty()) {
    told.notes.push_back({NoteKind::library, std::move(why)});
  }
  return told;
}

std::vector<Note> eventNotes(const Event &event) {
  std::vector<Note> notes;
  if (event.unwinding) {
    notes.push_back({NoteKind::unwinding, unwindingText()});
  }
  if (event.fromTemporary) {
    notes.push_back({NoteKind::notMoved, notMovedText(event.member)});
  }
  if (event.movedConst) {
    notes.push_back({NoteKind::notMoved, constMovedText(event.member)});
  }
  // A move of a String onto itself gets no note of an emptied source.
  if (event.otherRole() == Role::movedFrom && event.other != 0 &&
      event.other != event.self) {
    notes.push_back({NoteKind::movedFrom, leftEmptyPattern()});
  }
  return notes;
}

unsigned long long shownThread(const Event &event) {
  // Threads 0 and 1 both give 0, as does an event that is not a trace or has no record.
  return event.isTrace() && event.hasRecord() && event.thread > 1 ? event.thread
                                                                  : 0;
}

Narration narrate(const Model &model, const Event &event, bool folded,
                  bool nextBuildsWorking) {
  Narration told;
  // A folded event keeps row unset and marks and arrows empty, but its step, title and notes are
  // still filled.
  if (!folded) {
    told.row = rowPattern(model, event);
    told.marks = marksOf(model, event);
    told.arrows = arrowsOf(model, event, nextBuildsWorking);
  }
  told.step = stepPattern(model, event);
  told.title = titlePattern(model, event);
  told.notes = eventNotes(event);
  // Without a charted String, alive keeps its default, unchanged.
  if (model.charted(event) && event.self != 0) {
    told.alive =
        event.selfRole() == Role::destroyed ? Alive::destroys : Alive::keeps;
  }
  return told;
}

} // namespace viewer
