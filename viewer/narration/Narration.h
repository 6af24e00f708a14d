// What the views say and mark about each event of a run, decided once
// here, between the model and the views: the sentences (as patterns with
// slots, from the one file of sentences, Wording), the statement and the
// way to it, the notes, the marks and arrows, whether the event leaves its
// String alive, and the move hint. The annotated view, the text chart, the
// page and the compare views only print what this says, so that whatever
// one of them tells of an event the others can tell too.
#ifndef TRACED_STRING_VIEWER_NARRATION_H
#define TRACED_STRING_VIEWER_NARRATION_H

#include "model/Model.h"
#include "narration/Marks.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

/// What a note beside a line is about.
enum class NoteKind : unsigned char {
  library,   ///< what the standard library did between statement and call
  unwinding, ///< a destructor run as an exception unwinds the stack
  notMoved,  ///< a temporary copied, String having no move operations;
             ///< or a const object copied where a move was asked for
  movedFrom, ///< what a move left of its source
};

/// A note a view gives with a line: above it in the terminal, in the
/// step panel on the page. (That a call came after `main` returned is
/// its statement's place, placeText().)
struct Note {
  NoteKind kind;
  std::string text;
};

/// The page's class of a note: "library", "unwinding".
std::string_view classOf(NoteKind kind);

/// A statement as every view names it.
struct StatementNarration {
  std::string where;   ///< placeText(): "demo.cpp:16", "(after main returned)"
  std::string source;  ///< the source line as the terminal shows it
  std::string callers; ///< callersText(): the way to it, from its function
  std::string path;    ///< pathText(): the whole way, the statement first
  /// The notes of every line it caused: the library's work.
  std::vector<Note> notes;
};

StatementNarration narrateStatement(const Statement &statement);

/// The notes of an event of its own, beside its statement's, as patterns
/// whose slots the event's values fill: a destructor run as an exception
/// unwinds, a temporary copied rather than moved, what a move left of its
/// source.
std::vector<Note> eventNotes(const Event &event);

/// The thread every view names on \p event's line: its number (Event::
/// thread), for a line of a thread other than its process's first; 0 for
/// a line that names none.
unsigned long long shownThread(const Event &event);

/// What an event does to the String it is about, for the list of the
/// Strings alive: leaves it alive with the characters it shows, destroys
/// it, or neither (a line of output, a call the charts do not draw).
enum class Alive : signed char { destroys = -1, unchanged = 0, keeps = 1 };

/// Everything the views say and mark about one event, as patterns whose
/// slots the event's values fill (Wording.h tells the slots).
struct Narration {
  /// The chart row's text, the folded subscripts with it; none for a line
  /// folded into the row before it.
  std::optional<std::string> row;
  std::string step;        ///< the line as the page's step panel says it
  std::string title;       ///< the title of its markers
  std::vector<Note> notes; ///< eventNotes()
  std::vector<MarkOn> marks;
  std::vector<Arrow> arrows; ///< with the move hint (Arrow::avoidable)
  Alive alive = Alive::unchanged;
};

/// The narration of \p event; \p folded: it is folded into the chart row
/// before it; \p nextBuildsWorking: the chart's next row builds the
/// working String of its operator+ (buildsWorkingString()).
Narration narrate(const Model &model, const Event &event, bool folded,
                  bool nextBuildsWorking);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_NARRATION_H
