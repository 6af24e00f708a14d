/*
 * Keeps a run as small entries of numbers while its events come, then writes it as one JSON script
 * element for the page's script to draw. add() takes each event, stores a line and hands the event
 * to the analysis, whose callbacks come back to fill the String entries and mark avoidable lines.
 * finish() closes the last row and works out the summary, and write() relies on what it leaves
 * behind. Repeated words are not stored with each line: lines and Strings hold indices into tables
 * of texts and of kinds. Those tables fill up while lines and Strings are written, so they must be
 * written after them.
 */
#include "views/PageData.h"

#include "model/Analyses.h"
#include "narration/Narration.h"
#include "records/ProcessKeys.h"
#include "text/Html.h"
#include "text/Text.h"
#include "views/Wording.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace viewer {

// The environment variable overrides the default only if its whole value is a number: "500" gives
// 500, and "0" is accepted as 0, while an empty value or "500x" leaves the 4000 below.
std::size_t rowsDrawnAtOnce() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, before any thread
  if (const char *rows = std::getenv("TRACED_STRING_VIEW_PAGE_ROWS")) {
    char *end = nullptr;
    const unsigned long long value = std::strtoull(rows, &end, 10);
    // The first test rejects a value without digits, where strtoull leaves end at the start; the
    // second rejects anything after the digits.
    if (end != rows && *end == '\0') {
      return static_cast<std::size_t>(value);
    }
  }
  return 4000;
}

namespace {

std::string_view nameOf(Who who) {
  switch (who) {
  case Who::self:
    return "self";
  case Who::other:
    return "other";
  case Who::next:
    return "next";
  }
  // Reached only by a value outside the enumerators, since the switch returns for each case it
  // lists.
  return {};
}

/// A JSON string, as text for a kind.
std::string json(std::string_view text) {
  std::ostringstream written;
  writeJsonString(written, text);
  return std::move(written).str();
}

/// Notes as the page's data holds them: [[class, text]...].
std::string notesJson(const std::vector<Note> &notes) {
  std::string text = "[";
  for (const Note &note : notes) {
    // The first note is recognised by its address, not its value, so two equal notes still get a
    // comma between them.
    text += std::string(&note == notes.data() ? "" : ",") + "[" +
            json(classOf(note.kind)) + "," + json(note.text) + "]";
  }
  return text + "]";
}

/// The flags of a kept line: the event's own flags, each read and written
/// through this one table, so that a flag the event gains is kept by
/// adding it here.
constexpr std::pair<bool Event::*, std::uint16_t> kEventFlags[] = {
    {&Event::cutBefore, 1U << 0U},      {&Event::cutAfter, 1U << 1U},
    {&Event::printed, 1U << 2U},        {&Event::processUnknown, 1U << 3U},
    {&Event::printedUnknown, 1U << 4U}, {&Event::avoidable, 1U << 5U},
    {&Event::unwinding, 1U << 6U},      {&Event::fromTemporary, 1U << 7U},
    {&Event::threadUnknown, 1U << 12U}, {&Event::movedConst, 1U << 13U},
};
/// The facts of a kept line that are not flags of the event.
constexpr std::uint16_t kTrace = 1U << 8U;
// These facts take bits 8 to 11, which is why the event's flags above jump from 7 to 12. Flags are
// held in 16 bits, so only 14 and 15 are still free.
constexpr std::uint16_t kHasRecord = 1U << 9U;
constexpr std::uint16_t kHasOffset = 1U << 10U;
// Not known when the line is stored: endRow() adds it once the event after the row has come.
constexpr std::uint16_t kNextBuildsWorking = 1U << 11U;
// Taken by position, so the entry for Event::avoidable must stay at index 5 of kEventFlags; a flag
// inserted before it would make this name another bit.
constexpr std::uint16_t kAvoidable = kEventFlags[5].second;

/// The fields of a line, a statement and a String in the page's data, in
/// their order: the data names them ("fields"), and the script finds each
/// by its name.
enum class LineField : std::size_t {
  kind,
  self,
  chars,
  statement,
  other,
  otherChars,
  offset,
  subscripts,
  constSubscripts,
  pid,
  thread,
  // Must stay last: it is the number of fields, which sizes the array in Numbers and is checked
  // against the names.
  count
};
constexpr std::string_view kLineFields[] = {
    "kind",       "self",   "chars",      "statement",       "other",
    "otherChars", "offset", "subscripts", "constSubscripts", "pid",
    "thread"};
enum class StringField : std::size_t {
  number,
  column,
  built,
  span,
  kind,
  first,
  last,
  count
};
constexpr std::string_view kStringFields[] = {
    "number", "column", "built", "span", "kind", "first", "last"};
// There is no enum behind these names, and no check: their order has to match the order in which
// writeStatements() writes its values.
constexpr std::string_view kStatementFields[] = {"where", "place", "source",
                                                 "id",    "path",  "notes"};
// Only the number of names is checked. Two names swapped in the table would still compile, and the
// script would read one field as the other.
static_assert(std::size(kLineFields) ==
                  static_cast<std::size_t>(LineField::count),
              "every field of a line needs its name in kLineFields");
static_assert(std::size(kStringFields) ==
                  static_cast<std::size_t>(StringField::count),
              "every field of a String needs its name in kStringFields");

/// A line's or a String's numbers, each set by its field's name.
template <typename Field> class Numbers {
public:
  long long &operator[](Field field) {
    return values[static_cast<std::size_t>(field)];
  }
  /// Writes them as a JSON array, the zeros at the end left out.
  void write(std::ostream &out) const {
    // A reader has to take a missing field as 0. Values 3, 2, 5 followed by zeros are written as
    // [3,2,5]; the first value is kept even if it is zero, so an array is never empty. Fields that
    // are often zero therefore cost least at the end of the enum.
    std::size_t used = values.size();
    while (used > 1 && values[used - 1] == 0) {
      --used;
    }
    std::string text = "[";
    for (std::size_t k = 0; k < used; ++k) {
      text += (k == 0 ? "" : ",") + std::to_string(values[k]);
    }
    out << text << ']';
  }

private:
  std::array<long long, static_cast<std::size_t>(Field::count)> values{};
};

/// A list of names as a JSON array.
template <std::size_t N>
std::string namesJson(const std::string_view (&names)[N]) {
  std::string text = "[";
  for (const std::string_view name : names) {
    // Compares the text with the first name, so the first name must not occur again in the list,
    // or its comma would be missing.
    text += (name == names[0] ? "" : ",") + json(name);
  }
  return text + "]";
}

/// The pattern of the page's word \p name (pageWords()).
std::string pageWord(std::string_view name) {
  const std::vector<PageWord> &words = pageWords();
  const auto found =
      std::find_if(words.begin(), words.end(),
                   [&](const PageWord &word) { return word.name == name; });
  // An unknown name gives an empty string rather than an error, so a misspelt name shows up only
  // as words absent from the page.
  return found == words.end() ? std::string() : std::string(found->pattern);
}

} // namespace

std::size_t PageDataWriter::textIndex(std::string text) {
  return texts.indexOf(std::move(text));
}

// Gives equal characters one index, so that an entry holds a small number instead of the
// characters. The index offered to the map is the size of charsSeen, which is where new characters
// are then appended: with 3 seen, the next new ones get index 3. lifeOf() relies on this match to
// read them back.
std::uint32_t PageDataWriter::charsIndex(const Chars &chars) {
  const auto [found, added] =
      charsIndices.emplace(std::make_pair(chars.bytes, chars.count),
                           static_cast<std::uint32_t>(charsSeen.size()));
  if (added) {
    charsSeen.push_back(chars);
  }
  return found->second;
}

// Packs an event into an entry. The subscript counts are not set here, because events folded into
// the row can still change them; endRow() stores them when the row is complete.
PageDataWriter::LineEntry PageDataWriter::lineOf(const Event &event,
                                                 std::size_t row) {
  LineEntry line;
  line.line = event.line;
  line.pid = event.pid;
  line.thread = static_cast<std::uint32_t>(shownThread(event));
  line.self = event.self;
  line.other = event.other;
  line.statement = event.statement;
  line.row = row;
  line.member = event.member;
  // An absent offset is stored as 0 too; the kHasOffset flag tells it from a real offset of 0.
  line.offset = event.offset.value_or(0);
  const std::pair<bool, std::uint16_t> facts[] = {
      {event.isTrace(), kTrace},
      {event.hasRecord(), kHasRecord},
      {event.offset.has_value(), kHasOffset},
  };
  for (const auto &[set, flag] : facts) {
    line.flags = static_cast<std::uint16_t>(line.flags | (set ? flag : 0));
  }
  for (const auto &[member, flag] : kEventFlags) {
    line.flags =
        static_cast<std::uint16_t>(line.flags | (event.*member ? flag : 0));
  }
  // The texts are indexed in the order of the lines, as the page lists them.
  if (!event.isTrace()) {
    // For a line of output the chars field holds the index of the output's own text, and no
    // String's characters are looked up.
    line.chars = textIndex(showOutput(event.text));
    return line;
  }
  line.chars = textIndex(charsText(event.after));
  if (event.otherRole() == Role::operand) {
    line.otherChars = textIndex(charsText(event.otherChars));
  }
  return line;
}

// Packs those facts into one number: the member from bit 32 up, the nine comparisons in bits 16 to
// 24, the flags in the low 16. If kindOf() comes to depend on a fact that is not in here, lines
// that differ in it will wrongly share a kind.
std::uint64_t PageDataWriter::kindKey(const Model &model,
                                      const LineEntry &line) {
  // Every fact of a line that kindOf() reads: its member, its flags, and
  // how its numbers compare, never their values.
  const bool facts[] = {line.row == kNone,        line.subscripts > 0,
                        line.constSubscripts > 0, line.statement != kNone,
                        line.self == 0,           line.other == 0,
                        line.other == line.self,  line.pid == model.mainPid,
                        line.thread != 0};
  // The first fact ends up highest, in bit 8, and the last in bit 0. A folded line (first fact) of
  // the main process (eighth) with no other fact true gives 0x102.
  const std::uint64_t bits =
      std::accumulate(std::begin(facts), std::end(facts), std::uint64_t{0},
                      [](std::uint64_t sum, bool fact) {
                        return sum << 1U | (fact ? 1U : 0U);
                      });
  return static_cast<std::uint64_t>(line.member) << 32U | bits << 16U |
         line.flags;
}

// The reverse of lineOf(), as far as the narration needs it.
Event PageDataWriter::eventOf(const LineEntry &line) {
  // What the patterns and the marks read of an event: its kind and flags,
  // never its characters.
  Event event;
  event.kind =
      (line.flags & kTrace) != 0 ? Event::Kind::trace : Event::Kind::output;
  event.member = line.member;
  for (const auto &[member, flag] : kEventFlags) {
    event.*member = (line.flags & flag) != 0;
  }
  if ((line.flags & kHasOffset) != 0) {
    event.offset = line.offset;
  }
  event.subscripts = line.subscripts;
  event.constSubscripts = line.constSubscripts;
  event.line = static_cast<std::size_t>(line.line);
  event.pid = line.pid;
  event.thread = line.thread;
  // Only whether there was a record is kept, so 0 stands for whichever it was.
  event.record = (line.flags & kHasRecord) != 0 ? 0 : kNone;
  event.self = line.self;
  event.other = line.other;
  event.statement = static_cast<std::size_t>(line.statement);
  return event;
}

// The callbacks capture this, so the writer has to stay at the same address for as long as the
// analysis may call them.
PageDataWriter::PageDataWriter()
    : analysis({[this](const StringLife &life, const Event &event) {
                  stringBuilt(life, event);
                },
                [this](const StringLife &life) { keep(life); },
                [this](std::size_t index, const Event &event) {
                  markAvoidable(index, event);
                }}) {}

void PageDataWriter::add(const Model &model, const Event &event) {
  const std::size_t index = lines.size();
  if (index == 0) {
    firstLine = event.line;
  } else if (event.line != lastLine + 1) {
    gaps.emplace_back(index, event.line);
  }
  lastLine = event.line;
  // A folded event joins the current row instead of starting one. The test of index comes first
  // because there is no current row before the first event.
  const bool folded = index > 0 && foldsInto(event, analysis.row());
  // The old row is closed before the analysis takes the new event, while analysis.row() still
  // gives the row that has ended.
  if (index > 0 && !folded) {
    endRow(model, &event);
  }
  // The line is kept before the analysis tells of it, which may mark it.
  lines.append(lineOf(event, folded ? kNone : analysis.rows()));
  // Set before the call below, since markAvoidable() can run inside it and reads the model through
  // this pointer.
  shownModel = &model;
  analysis.add(model, event, index);
}

// Completes the row that has just ended: measures its text for the widest row and stores what was
// unknown when its first line was kept. \p next is the event that starts the following row, or
// null at the end of the run, in which case kNextBuildsWorking stays clear.
void PageDataWriter::endRow(const Model &model, const Event *next) {
  const Event &rowEvent = analysis.row();
  widest = std::max(widest,
                    displayWidth(fill(rowPattern(model, rowEvent),
                                      [&](std::string_view name) {
                                        return slotValue(model, rowEvent, name);
                                      })));
  // An entry is read as a copy, so changes to it count only once it is put back.
  LineEntry line = lines.get(analysis.rowIndex());
  line.subscripts = rowEvent.subscripts;
  line.constSubscripts = rowEvent.constSubscripts;
  if (next != nullptr && buildsWorkingString(model, *next)) {
    line.flags = static_cast<std::uint16_t>(line.flags | kNextBuildsWorking);
  }
  lines.put(analysis.rowIndex(), line);
}

// Reserves an entry for a new String and fills it at once; later calls of keep() overwrite the
// same entry.
void PageDataWriter::stringBuilt(const StringLife &life, const Event &event) {
  // Built again, or out of the order of the numbers: the entries are put
  // in order once the run has ended.
  inOrder = inOrder && (strings.size() == 0 || life.number > lastBuilt);
  // Once cleared, inOrder stays cleared. Numbers 1, 2, 3 keep it set; 1, 3, 2 clear it, and so
  // does 2 followed by 2.
  lastBuilt = life.number;
  const std::size_t entry = strings.append({});
  // For a number built again this replaces the old place, so later updates go to the new entry.
  // The earlier entry stays in strings and is passed over by forEachString().
  entries[life.number] = {entry, event.statement != kNone};
  keep(life);
}

// The line marked may be one stored earlier, hence the index. The count covers every call, but
// texts are kept only for the lines that come first in the run.
void PageDataWriter::markAvoidable(std::size_t index, const Event &event) {
  LineEntry line = lines.get(index);
  line.flags = static_cast<std::uint16_t>(line.flags | kAvoidable);
  lines.put(index, line);
  ++told.avoidableCount;
  firstAvoidable.emplace(
      index, lineItemText(event.line, chartText(*shownModel, event)));
  // The map is ordered by line index, so dropping its last element keeps the earliest lines
  // whatever order they are reported in. With room for three and 4, 9 and 12 held, adding 7 drops
  // 12.
  if (firstAvoidable.size() > kListed) {
    firstAvoidable.erase(std::prev(firstAvoidable.end()));
  }
}

void PageDataWriter::keep(const StringLife &life) {
  // Throws if the String was never announced through stringBuilt(), or if finish() has already
  // cleared the entries.
  const auto [entry, placed] = entries.at(life.number);
  StringEntry kept;
  kept.number = life.number;
  kept.column = life.column;
  kept.chartBuilt = life.chartBuilt;
  kept.chartEnded = life.chartEnded;
  kept.built = life.built;
  kept.ended = life.ended;
  kept.first = charsIndex(life.first);
  kept.last = charsIndex(life.last);
  kept.destroyed = life.destroyed;
  kept.untold = life.untold;
  kept.builtUntold = life.builtUntold;
  kept.placed = placed;
  strings.put(entry, kept);
}

// The reverse of keep(). Whether the String was placed is not part of a StringLife, so callers
// take that from the entry.
StringLife PageDataWriter::lifeOf(const StringEntry &string) const {
  StringLife life;
  life.number = string.number;
  life.column = static_cast<std::size_t>(string.column);
  life.chartBuilt = static_cast<std::size_t>(string.chartBuilt);
  life.chartEnded = static_cast<std::size_t>(string.chartEnded);
  life.built = static_cast<std::size_t>(string.built);
  life.ended = static_cast<std::size_t>(string.ended);
  life.first = charsSeen[string.first];
  life.last = charsSeen[string.last];
  life.destroyed = string.destroyed;
  life.untold = string.untold;
  life.builtUntold = string.builtUntold;
  return life;
}

// To be called once, after the last event and before write(). The last row has no following event
// to close it, so it is closed here, before the analysis ends.
void PageDataWriter::finish(const Model &model) {
  if (lines.size() > 0) {
    endRow(model, nullptr);
  }
  analysis.finish(lines.size() == 0 ? 0 : lines.size() - 1);
  // Cleared only after the analysis has finished, because keep() looks Strings up in it.
  entries.clear();
  // The map's order makes this list follow the order of the lines.
  for (auto &avoidable : firstAvoidable) {
    told.avoidable.push_back(std::move(avoidable.second));
  }
  firstAvoidable.clear();
  told.chartRows = analysis.rows() + (analysis.openEnded() ? 1 : 0);
  forEachString([&](const StringEntry &string, const StringLife &life) {
    // A longestLived of 0 means no String has been taken yet, so the first one counts even with a
    // span of 0. The comparison is strict: among spans 4, 9 and 9 the second String is named.
    if (life.span() > longest || told.longestLived == 0) {
      longest = life.span();
      told.longestLived = string.number;
    }
    if (life.shortLived()) {
      if (told.shortLived.size() < kListed) {
        told.shortLived.push_back(string.number);
      }
      ++told.shortLivedCount;
    }
  });
}

// Calls \p each once per String number, in rising order, which writeStrings() needs for its
// differences. Strings built in order are passed straight from the store; only otherwise are all
// entries gathered in memory to be sorted.
template <typename Each> void PageDataWriter::forEachString(Each each) {
  if (inOrder) {
    strings.forEach(
        [&](const StringEntry &string) { each(string, lifeOf(string)); });
    return;
  }
  // Strings built out of the order of their numbers, or built again: in
  // the order of their numbers, the last built of each.
  std::vector<StringEntry> all;
  all.reserve(strings.size());
  strings.forEach([&](const StringEntry &string) { all.push_back(string); });
  // The sort must be stable: entries with the same number stay in the order they were built, so
  // the last of them is the newest.
  std::stable_sort(all.begin(), all.end(),
                   [](const StringEntry &a, const StringEntry &b) {
                     return a.number < b.number;
                   });
  for (std::size_t k = 0; k < all.size(); ++k) {
    // Takes an entry only if the next has another number: from 2, 5, 5, 7 it passes on 2, the
    // second 5, and 7.
    if (k + 1 == all.size() || all[k + 1].number != all[k].number) {
      each(all[k], lifeOf(all[k]));
    }
  }
}

// Builds the JSON object shared by lines with the same kindKey(). It holds patterns rather than
// finished sentences, so it must not contain a value that differs between those lines.
std::string PageDataWriter::kindOf(const Model &model, const Event &event,
                                   std::size_t row,
                                   bool nextBuildsWorking) const {
  const Narration said = narrate(model, event, row == kNone, nextBuildsWorking);
  std::string kind = "{\"row\":";
  // A missing row text is written as a bare null, which the script can tell from an empty string.
  kind += said.row ? json(*said.row) : "null";
  kind += ",\"step\":" + json(said.step);
  kind += ",\"title\":" + json(said.title);
  kind += ",\"marks\":[";
  for (const MarkOn &mark : said.marks) {
    kind += std::string(&mark == said.marks.data() ? "" : ",") + "[" +
            json(nameOf(mark.who)) + "," + json(classOf(mark.mark)) + "]";
  }
  kind += "],\"arrows\":[";
  for (const Arrow &arrow : said.arrows) {
    const std::string classes = std::string(classOf(arrow.kind)) +
                                (arrow.avoidable ? " avoidable" : "");
    kind += std::string(&arrow == said.arrows.data() ? "" : ",") + "[" +
            json(nameOf(arrow.from)) + "," + json(nameOf(arrow.to)) + "," +
            json(classes) + "," + json(arrowPattern(arrow)) + "]";
  }
  kind += "],\"notes\":" + notesJson(said.notes);
  kind += ",\"alive\":" + std::to_string(static_cast<int>(said.alive));
  // Class names joined by spaces: an output line that was not printed gets "event output
  // unprinted".
  kind += ",\"label\":" +
          json(std::string("event") + (event.isTrace() ? "" : " output") +
               (event.printed ? "" : " unprinted"));
  kind += std::string(",\"band\":") + (event.isTrace() ? "false" : "true");
  return kind + "}";
}

// Builds the object shared by Strings with the same key in writeStrings(); a fact newly read here
// has to be added to that key. It compares with longest, so finish() must have run.
std::string PageDataWriter::stringKindOf(const StringLife &life,
                                         bool placed) const {
  // Every String whose span ties for the longest gets the class, though the summary names only the
  // first.
  const bool isLongest = life.span() == longest;
  std::string classes = "lifeline";
  classes += life.shortLived() ? " short" : "";
  classes += life.destroyed ? "" : " open";
  classes += life.untold ? " untold" : "";
  classes += life.builtUntold ? " built-untold" : "";
  classes += isLongest ? " longest" : "";
  return "{\"lifeline\":" + json(lifelinePattern(life, placed)) +
         ",\"life\":" + json(lifePattern(life)) +
         ",\"notes\":" + json(notesText(life, isLongest)) +
         ",\"classes\":" + json(classes) + ",\"never\":" +
         json(life.destroyed ? "" : pageWord("neverDestroyed")) +
         ",\"untold\":" + json(life.untold ? pageWord("destroyedUntold") : "") +
         ",\"builtUntold\":" +
         json(life.builtUntold ? pageWord("builtUntold") : "") + "}";
}

// Writes the data in an order that matters: kinds follow the lines that create them, stringKinds
// follow the Strings, and texts come last because writing the Strings still adds to them.
void PageDataWriter::write(
    std::ostream &out, const Model &model,
    const std::function<std::string(const Statement &)> &sourceId) {
  out << "<script type=\"application/json\" id=\"run\">{\"first\":" << firstLine
      << ",\"rowsAtOnce\":" << rowsDrawnAtOnce() << ",\"widest\":" << widest
      << ",\"openEnded\":" << (analysis.openEnded() ? "true" : "false")
      << ",\n\"fields\":{\"line\":" << namesJson(kLineFields)
      << ",\"statement\":" << namesJson(kStatementFields)
      << ",\"string\":" << namesJson(kStringFields) << "},\n\"words\":{";
  for (const PageWord &word : pageWords()) {
    out << (&word == pageWords().data() ? "" : ",");
    writeJsonString(out, word.name);
    out << ':';
    writeJsonString(out, word.pattern);
  }
  out << "},\n\"statements\":[";
  writeStatements(out, model, sourceId);
  Table<std::string> kinds;
  out << "],\n\"lines\":[";
  writeLines(out, model, kinds);
  out << "],\n\"gaps\":[";
  for (const auto &[index, number] : gaps) {
    // As with the notes, the address tells whether this is the first gap and needs no comma.
    out << (&index == &gaps.front().first ? "[" : ",[") << index << ','
        << number << ']';
  }
  Table<std::string> stringKinds;
  out << "],\n\"strings\":[";
  writeStrings(out, stringKinds);
  out << "],\n\"kinds\":[";
  // Kinds are JSON objects already and go out as they are; the texts further down are plain and
  // have to be quoted.
  writeAll(out, kinds, false);
  out << "],\n\"stringKinds\":[";
  writeAll(out, stringKinds, false);
  out << "],\n\"texts\":[";
  writeAll(out, texts, true);
  out << "]}</script>\n";
}

// A statement is referred to by its position in this array, so each one in the model is written,
// in the model's order.
void PageDataWriter::writeStatements(
    std::ostream &out, const Model &model,
    const std::function<std::string(const Statement &)> &sourceId) {
  for (const Statement &statement : model.statements) {
    const StatementNarration said = narrateStatement(statement);
    out << (&statement == model.statements.data() ? "[" : ",\n[")
        << json(said.where) << ',' << json(statement.place()) << ','
        << json(said.source) << ',' << json(sourceId(statement)) << ','
        << json(said.path) << ',' << notesJson(said.notes) << ']';
  }
}

void PageDataWriter::writeLines(std::ostream &out, const Model &model,
                                Table<std::string> &kinds) {
  // Lines alike in what their kind depends on share it: each kind is made
  // once.
  std::unordered_map<std::uint64_t, std::size_t> kindOfKey;
  bool firstOne = true;
  lines.forEach([&](const LineEntry &line) {
    const Event event = eventOf(line);
    // One lookup serves both cases: a new key goes in with a placeholder 0, which is replaced at
    // once by the index of the kind made for it.
    const auto [known, added] = kindOfKey.emplace(kindKey(model, line), 0);
    if (added) {
      known->second =
          kinds.indexOf(kindOf(model, event, static_cast<std::size_t>(line.row),
                               (line.flags & kNextBuildsWorking) != 0));
    }
    Numbers<LineField> fields;
    fields[LineField::kind] = static_cast<long long>(known->second);
    fields[LineField::chars] = static_cast<long long>(line.chars);
    // Shifted by one so that 0 can mean no statement: statement 4 is written as 5. The script has
    // to subtract it again.
    fields[LineField::statement] =
        event.statement == kNone ? 0
                                 : static_cast<long long>(event.statement) + 1;
    // A line of output leaves these fields at zero, and Numbers drops them from the end of its
    // array.
    if (event.isTrace()) {
      fields[LineField::self] = static_cast<long long>(event.self);
      fields[LineField::other] = static_cast<long long>(event.other);
      fields[LineField::otherChars] = static_cast<long long>(line.otherChars);
      fields[LineField::offset] = event.offset.value_or(0);
      fields[LineField::subscripts] = event.subscripts;
      fields[LineField::constSubscripts] = event.constSubscripts;
      // The main process is written as 0, which costs nothing at the end of the array; another
      // process is written with the system's pid taken from its key.
      fields[LineField::pid] =
          event.pid == model.mainPid
              ? 0
              : static_cast<long long>(systemPidOf(event.pid));
      fields[LineField::thread] = static_cast<long long>(line.thread);
    }
    out << (firstOne ? "" : ",\n");
    firstOne = false;
    fields.write(out);
  });
}

void PageDataWriter::writeStrings(std::ostream &out,
                                  Table<std::string> &stringKinds) {
  // Strings alike in what their kind depends on share it.
  std::unordered_map<unsigned, std::size_t> stringKindOfKey;
  // Number and built row are written as differences from the String before, which keeps them
  // small. Strings 1, 2 and 5 are written as 1, 1 and 3, and the script adds them up again.
  unsigned long long previous = 0;
  std::size_t built = 0;
  bool firstString = true;
  forEachString([&](const StringEntry &string, const StringLife &life) {
    out << (firstString ? "" : ",\n");
    firstString = false;
    // Every fact of a String that stringKindOf() reads.
    const unsigned key =
        (life.span() == longest ? 1U : 0U) | (life.shortLived() ? 2U : 0U) |
        (life.destroyed ? 4U : 0U) | (life.first == life.last ? 8U : 0U) |
        (string.placed ? 16U : 0U) | (life.untold ? 32U : 0U) |
        (life.builtUntold ? 64U : 0U);
    // The key has one bit per fact: a String destroyed (4) and placed (16), with nothing else
    // true, has key 20.
    const auto [known, added] = stringKindOfKey.emplace(key, 0);
    if (added) {
      known->second = stringKinds.indexOf(stringKindOf(life, string.placed));
    }
    // The lines of its constructor and of its last line are those of its
    // first and last rows (the run's last line for a String never
    // destroyed), so the script finds them from the rows.
    Numbers<StringField> fields;
    fields[StringField::number] =
        static_cast<long long>(life.number - previous);
    fields[StringField::column] = static_cast<long long>(life.column);
    // Signed, because a String can have a lower built row than the one numbered before it: rows 6
    // then 4 give -2.
    fields[StringField::built] =
        static_cast<long long>(life.chartBuilt) - static_cast<long long>(built);
    fields[StringField::span] = static_cast<long long>(life.span());
    fields[StringField::kind] = static_cast<long long>(known->second);
    // This may add a text to the table, so the texts must not have been written yet.
    fields[StringField::first] =
        static_cast<long long>(textIndex(charsText(life.first)));
    fields[StringField::last] =
        static_cast<long long>(textIndex(charsText(life.last)));
    fields.write(out);
    previous = life.number;
    built = life.chartBuilt;
  });
}

// Writes a table's values separated by commas. A value's position here is the index that lines and
// Strings refer to it by, so none may be skipped or reordered.
void PageDataWriter::writeAll(std::ostream &out,
                              const Table<std::string> &table, bool quoted) {
  for (const std::string *value : table.values()) {
    out << (value == table.values().front() ? "" : ",\n");
    if (quoted) {
      writeJsonString(out, *value);
    } else {
      out << *value;
    }
  }
}

} // namespace viewer
