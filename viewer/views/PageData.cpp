#include "views/PageData.h"

#include "model/Analyses.h"
#include "text/Html.h"
#include "text/Text.h"
#include "views/Marks.h"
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

std::size_t rowsDrawnAtOnce() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, before any thread
  if (const char *rows = std::getenv("TRACED_STRING_VIEW_PAGE_ROWS")) {
    char *end = nullptr;
    const unsigned long long value = std::strtoull(rows, &end, 10);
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
  return {};
}

/// A JSON string, as text for a kind.
std::string json(std::string_view text) {
  std::ostringstream written;
  writeJsonString(written, text);
  return std::move(written).str();
}

/// The flags of a kept line.
constexpr std::uint16_t kTrace = 1U << 0U;
constexpr std::uint16_t kCutBefore = 1U << 1U;
constexpr std::uint16_t kCutAfter = 1U << 2U;
constexpr std::uint16_t kPrinted = 1U << 3U;
constexpr std::uint16_t kProcessUnknown = 1U << 4U;
constexpr std::uint16_t kPrintedUnknown = 1U << 5U;
constexpr std::uint16_t kHasRecord = 1U << 6U;
constexpr std::uint16_t kHasOffset = 1U << 7U;
constexpr std::uint16_t kAvoidable = 1U << 8U;
constexpr std::uint16_t kNextBuildsWorking = 1U << 9U;
constexpr std::uint16_t kThreadUnknown = 1U << 10U;

template <std::size_t N>
void numbers(std::ostream &out, const std::array<long long, N> &fields) {
  std::size_t used = N;
  while (used > 1 && fields[used - 1] == 0) {
    --used;
  }
  std::string text = "[";
  for (std::size_t k = 0; k < used; ++k) {
    text += (k == 0 ? "" : ",") + std::to_string(fields[k]);
  }
  text += ']';
  out << text;
}

std::string neverDestroyedPattern() {
  const std::vector<PageWord> &words = pageWords();
  const auto found =
      std::find_if(words.begin(), words.end(), [](const PageWord &word) {
        return word.name == "neverDestroyed";
      });
  return found == words.end() ? std::string() : std::string(found->pattern);
}

} // namespace

std::size_t PageDataWriter::textIndex(std::string text) {
  return texts.indexOf(std::move(text));
}

std::uint32_t PageDataWriter::charsIndex(const Chars &chars) {
  const auto [found, added] =
      charsIndices.emplace(std::make_pair(chars.bytes, chars.count),
                           static_cast<std::uint32_t>(charsSeen.size()));
  if (added) {
    charsSeen.push_back(chars);
  }
  return found->second;
}

PageDataWriter::LineEntry PageDataWriter::lineOf(const Event &event,
                                                 std::size_t row) {
  LineEntry line;
  line.line = event.line;
  line.pid = event.pid;
  line.self = event.self;
  line.other = event.other;
  line.statement = event.statement;
  line.row = row;
  line.member = event.member;
  line.offset = event.offset.value_or(0);
  const std::pair<bool, std::uint16_t> flags[] = {
      {event.isTrace(), kTrace},
      {event.cutBefore, kCutBefore},
      {event.cutAfter, kCutAfter},
      {event.printed, kPrinted},
      {event.processUnknown, kProcessUnknown},
      {event.threadUnknown, kThreadUnknown},
      {event.printedUnknown, kPrintedUnknown},
      {event.hasRecord(), kHasRecord},
      {event.offset.has_value(), kHasOffset},
  };
  for (const auto &[set, flag] : flags) {
    line.flags = static_cast<std::uint16_t>(line.flags | (set ? flag : 0));
  }
  // The texts are indexed in the order of the lines, as the page lists them.
  if (!event.isTrace()) {
    line.chars = textIndex(showOutput(event.text));
    return line;
  }
  line.chars = textIndex(charsText(event.after));
  if (event.otherRole() == Role::operand) {
    line.otherChars = textIndex(charsText(event.otherChars));
  }
  return line;
}

std::uint64_t PageDataWriter::kindKey(const Model &model,
                                      const LineEntry &line) {
  // Every fact of a line that kindOf() reads: its member, its flags, and
  // how its numbers compare, never their values.
  const bool facts[] = {line.row == kNone,        line.subscripts > 0,
                        line.constSubscripts > 0, line.statement != kNone,
                        line.self == 0,           line.other == 0,
                        line.other == line.self,  line.pid == model.mainPid};
  const std::uint64_t bits =
      std::accumulate(std::begin(facts), std::end(facts), std::uint64_t{0},
                      [](std::uint64_t sum, bool fact) {
                        return sum << 1U | (fact ? 1U : 0U);
                      });
  return static_cast<std::uint64_t>(line.member) << 32U | bits << 16U |
         line.flags;
}

Event PageDataWriter::eventOf(const LineEntry &line) {
  // What the patterns and the marks read of an event: its kind and flags,
  // never its characters.
  Event event;
  event.kind =
      (line.flags & kTrace) != 0 ? Event::Kind::trace : Event::Kind::output;
  event.member = line.member;
  event.cutBefore = (line.flags & kCutBefore) != 0;
  event.cutAfter = (line.flags & kCutAfter) != 0;
  event.printed = (line.flags & kPrinted) != 0;
  event.processUnknown = (line.flags & kProcessUnknown) != 0;
  event.threadUnknown = (line.flags & kThreadUnknown) != 0;
  event.printedUnknown = (line.flags & kPrintedUnknown) != 0;
  event.avoidable = (line.flags & kAvoidable) != 0;
  if ((line.flags & kHasOffset) != 0) {
    event.offset = line.offset;
  }
  event.subscripts = line.subscripts;
  event.constSubscripts = line.constSubscripts;
  event.line = static_cast<std::size_t>(line.line);
  event.pid = line.pid;
  event.record = (line.flags & kHasRecord) != 0 ? 0 : kNone;
  event.self = line.self;
  event.other = line.other;
  event.statement = static_cast<std::size_t>(line.statement);
  return event;
}

void PageDataWriter::add(const Model &model, const Event &event) {
  const std::size_t index = lines.size();
  if (index == 0) {
    firstLine = event.line;
  } else if (event.line != lastLine + 1) {
    gaps.emplace_back(index, event.line);
  }
  lastLine = event.line;
  const bool folded = index > 0 && foldsInto(event, rowEvent);
  judgeCopies(model, event, folded);
  if (folded) {
    fold(event, rowEvent);
    lines.append(lineOf(event, kNone));
    return;
  }
  if (index > 0) {
    endRow(model, &event);
  }
  rowLine = lines.append(lineOf(event, rows));
  rowEvent = event;
  traceLife(model, event, rows);
  ++rows;
  // A copy or assignment from a String built in the same statement.
  if (model.charted(event) && event.otherRole() == Role::copiedFrom &&
      event.other != 0 && event.other != event.self &&
      event.statement != kNone) {
    const auto source = living.find(event.other);
    if (source != living.end() &&
        source->second.builtStatement == event.statement) {
      candidates[event.other].push_back({index, event});
    }
  }
}

void PageDataWriter::endRow(const Model &model, const Event *next) {
  widest = std::max(widest,
                    displayWidth(fill(rowPattern(model, rowEvent),
                                      [&](std::string_view name) {
                                        return slotValue(model, rowEvent, name);
                                      })));
  LineEntry line = lines.get(rowLine);
  line.subscripts = rowEvent.subscripts;
  line.constSubscripts = rowEvent.constSubscripts;
  if (next != nullptr && buildsWorkingString(model, *next)) {
    line.flags = static_cast<std::uint16_t>(line.flags | kNextBuildsWorking);
  }
  lines.put(rowLine, line);
}

void PageDataWriter::traceLife(const Model &model, const Event &event,
                               std::size_t row) {
  if (!model.charted(event) || event.self == 0) {
    return;
  }
  if (event.selfRole() == Role::built) {
    Alive built;
    built.life.number = event.self;
    built.life.built = lines.size() - 1;
    built.life.chartBuilt = row;
    built.life.first = built.life.last = event.after;
    if (freeColumns.empty()) {
      built.life.column = columns++;
    } else {
      built.life.column = *freeColumns.begin();
      freeColumns.erase(freeColumns.begin());
    }
    built.builtStatement = event.statement;
    // Built again, or out of the order of the numbers: the entries are
    // put in order once the run has ended.
    inOrder = inOrder && (strings.size() == 0 || event.self > lastBuilt);
    lastBuilt = event.self;
    built.entry = strings.append({});
    keep(built);
    living[event.self] = std::move(built);
    return;
  }
  const auto found = living.find(event.self);
  if (found == living.end()) {
    return;
  }
  StringLife &life = found->second.life;
  life.last = event.after;
  if (event.selfRole() == Role::destroyed) {
    life.destroyed = true;
    life.ended = lines.size() - 1;
    life.chartEnded = row;
    freeColumns.insert(life.column);
    keep(found->second);
    living.erase(found);
  }
}

void PageDataWriter::judgeCopies(const Model &model, const Event &event,
                                 bool folded) {
  if (candidates.empty() || !model.charted(event)) {
    return;
  }
  for (const unsigned long long number : {event.self, event.other}) {
    const auto found = candidates.find(number);
    if (number == 0 || found == candidates.end()) {
      continue;
    }
    // The source's destruction judges its copies; any other use before it
    // shows the source was needed, but for the copy's own reads of it.
    const bool destroys = !folded && number == event.self &&
                          event.selfRole() == Role::destroyed &&
                          living.count(number) > 0;
    auto &waiting = found->second;
    for (auto candidate = waiting.begin(); candidate != waiting.end();) {
      if (folded && candidate->line == rowLine) {
        ++candidate;
        continue;
      }
      if (destroys && event.statement == candidate->event.statement) {
        LineEntry line = lines.get(candidate->line);
        line.flags = static_cast<std::uint16_t>(line.flags | kAvoidable);
        lines.put(candidate->line, line);
        ++told.avoidableCount;
        firstAvoidable.emplace(candidate->line,
                               "line " + std::to_string(candidate->event.line) +
                                   ": " + chartText(model, candidate->event));
        if (firstAvoidable.size() > kListed) {
          firstAvoidable.erase(std::prev(firstAvoidable.end()));
        }
      }
      candidate = waiting.erase(candidate);
    }
    if (waiting.empty()) {
      candidates.erase(found);
    }
  }
}

void PageDataWriter::keep(const Alive &string) {
  const StringLife &life = string.life;
  StringEntry entry;
  entry.number = life.number;
  entry.column = life.column;
  entry.chartBuilt = life.chartBuilt;
  entry.chartEnded = life.chartEnded;
  entry.built = life.built;
  entry.ended = life.ended;
  entry.first = charsIndex(life.first);
  entry.last = charsIndex(life.last);
  entry.destroyed = life.destroyed;
  entry.placed = string.builtStatement != kNone;
  strings.put(string.entry, entry);
}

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
  return life;
}

void PageDataWriter::finish(const Model &model) {
  if (lines.size() > 0) {
    endRow(model, nullptr);
  }
  candidates.clear(); // sources never destroyed: no copy of theirs judged
  openEnded = !living.empty();
  for (auto &entry : living) {
    StringLife &life = entry.second.life;
    life.ended = lines.size() - 1;
    life.chartEnded = rows == 0 ? 0 : rows - 1;
    keep(entry.second);
  }
  living.clear();
  for (auto &avoidable : firstAvoidable) {
    told.avoidable.push_back(std::move(avoidable.second));
  }
  firstAvoidable.clear();
  told.chartRows = rows + (openEnded ? 1 : 0);
  forEachString([&](const StringEntry &string, const StringLife &life) {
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
  std::stable_sort(all.begin(), all.end(),
                   [](const StringEntry &a, const StringEntry &b) {
                     return a.number < b.number;
                   });
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (k + 1 == all.size() || all[k + 1].number != all[k].number) {
      each(all[k], lifeOf(all[k]));
    }
  }
}

std::string PageDataWriter::kindOf(const Model &model, const Event &event,
                                   std::size_t row,
                                   bool nextBuildsWorking) const {
  std::string kind = "{\"row\":";
  kind += row == kNone ? "null" : json(rowPattern(model, event));
  kind += ",\"step\":" + json(stepPattern(model, event));
  kind += ",\"title\":" + json(titlePattern(model, event));
  kind += ",\"marks\":[";
  const std::vector<MarkOn> marks =
      row == kNone ? std::vector<MarkOn>() : marksOf(model, event);
  for (const MarkOn &mark : marks) {
    kind += std::string(&mark == marks.data() ? "" : ",") + "[" +
            json(nameOf(mark.who)) + "," + json(classOf(mark.mark)) + "]";
  }
  kind += "],\"arrows\":[";
  const std::vector<Arrow> arrows =
      row == kNone ? std::vector<Arrow>()
                   : arrowsOf(model, event, nextBuildsWorking);
  for (const Arrow &arrow : arrows) {
    const std::string classes =
        std::string(arrow.kind) + (arrow.avoidable ? " avoidable" : "");
    kind += std::string(&arrow == arrows.data() ? "" : ",") + "[" +
            json(nameOf(arrow.from)) + "," + json(nameOf(arrow.to)) + "," +
            json(classes) + "," + json(arrowPattern(arrow)) + "]";
  }
  int alive = 0;
  if (model.charted(event) && event.self != 0) {
    alive = event.selfRole() == Role::destroyed ? -1 : 1;
  }
  kind += "],\"alive\":" + std::to_string(alive);
  kind += ",\"label\":" +
          json(std::string("event") + (event.isTrace() ? "" : " output") +
               (event.printed ? "" : " unprinted"));
  kind += std::string(",\"band\":") + (event.isTrace() ? "false" : "true");
  return kind + "}";
}

std::string PageDataWriter::stringKindOf(const StringLife &life,
                                         bool placed) const {
  const bool isLongest = life.span() == longest;
  std::string classes = "lifeline";
  classes += life.shortLived() ? " short" : "";
  classes += life.destroyed ? "" : " open";
  classes += isLongest ? " longest" : "";
  return "{\"lifeline\":" + json(lifelinePattern(life, placed)) +
         ",\"life\":" + json(lifePattern(life)) +
         ",\"notes\":" + json(notesText(life, isLongest)) +
         ",\"classes\":" + json(classes) +
         ",\"never\":" + json(life.destroyed ? "" : neverDestroyedPattern()) +
         "}";
}

void PageDataWriter::write(
    std::ostream &out, const Model &model,
    const std::function<std::string(const Statement &)> &sourceId) {
  out << "<script type=\"application/json\" id=\"run\">{\"first\":" << firstLine
      << ",\"rowsAtOnce\":" << rowsDrawnAtOnce() << ",\"widest\":" << widest
      << ",\"openEnded\":" << (openEnded ? "true" : "false")
      << ",\n\"words\":{";
  for (const PageWord &word : pageWords()) {
    out << (&word == pageWords().data() ? "" : ",");
    writeJsonString(out, word.name);
    out << ':';
    writeJsonString(out, word.pattern);
  }
  out << "},\n\"statements\":[";
  for (const Statement &statement : model.statements) {
    out << (&statement == model.statements.data() ? "[" : ",\n[");
    writeJsonString(out, placeText(statement));
    out << ',';
    writeJsonString(out, statement.place());
    out << ',';
    writeJsonString(out, showOutput(statement.text));
    out << ',';
    writeJsonString(out, sourceId(statement));
    out << ',';
    writeJsonString(out, pathText(statement));
    out << ']';
  }
  out << "],\n\"lines\":[";
  Table<std::string> kinds;
  // Lines alike in what their kind depends on share it: each kind is made
  // once.
  std::unordered_map<std::uint64_t, std::size_t> kindOfKey;
  bool firstOne = true;
  lines.forEach([&](const LineEntry &line) {
    const Event event = eventOf(line);
    const auto row = static_cast<std::size_t>(line.row);
    const auto [known, added] = kindOfKey.emplace(kindKey(model, line), 0);
    if (added) {
      known->second = kinds.indexOf(
          kindOf(model, event, row, (line.flags & kNextBuildsWorking) != 0));
    }
    const auto kind = static_cast<long long>(known->second);
    const auto statement = event.statement == kNone
                               ? 0LL
                               : static_cast<long long>(event.statement) + 1;
    out << (firstOne ? "" : ",\n");
    firstOne = false;
    if (!event.isTrace()) {
      numbers(out, std::array<long long, 4>{
                       kind, 0, static_cast<long long>(line.chars), statement});
      return;
    }
    numbers(out, std::array<long long, 10>{
                     kind, static_cast<long long>(event.self),
                     static_cast<long long>(line.chars), statement,
                     static_cast<long long>(event.other),
                     static_cast<long long>(line.otherChars),
                     static_cast<long long>(event.offset.value_or(0)),
                     static_cast<long long>(event.subscripts),
                     static_cast<long long>(event.constSubscripts),
                     event.pid == model.mainPid
                         ? 0
                         : static_cast<long long>(event.pid)});
  });
  out << "],\n\"gaps\":[";
  for (const auto &[index, number] : gaps) {
    out << (&index == &gaps.front().first ? "[" : ",[") << index << ','
        << number << ']';
  }
  out << "],\n\"strings\":[";
  Table<std::string> stringKinds;
  // Strings alike in what their kind depends on share it.
  std::unordered_map<unsigned, std::size_t> stringKindOfKey;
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
        (string.placed ? 16U : 0U);
    const auto [known, added] = stringKindOfKey.emplace(key, 0);
    if (added) {
      known->second = stringKinds.indexOf(stringKindOf(life, string.placed));
    }
    const std::size_t kindIndex = known->second;
    // The lines of its constructor and of its last line are those of its
    // first and last rows (the run's last line for a String never
    // destroyed), so the last two fields are always left out.
    numbers(out, std::array<long long, 7>{
                     static_cast<long long>(life.number - previous),
                     static_cast<long long>(life.column),
                     static_cast<long long>(life.chartBuilt) -
                         static_cast<long long>(built),
                     static_cast<long long>(life.span()),
                     static_cast<long long>(kindIndex),
                     static_cast<long long>(textIndex(charsText(life.first))),
                     static_cast<long long>(textIndex(charsText(life.last)))});
    previous = life.number;
    built = life.chartBuilt;
  });
  out << "],\n\"kinds\":[";
  for (const std::string *kind : kinds.values()) {
    out << (kind == kinds.values().front() ? "" : ",\n") << *kind;
  }
  out << "],\n\"stringKinds\":[";
  for (const std::string *kind : stringKinds.values()) {
    out << (kind == stringKinds.values().front() ? "" : ",\n") << *kind;
  }
  out << "],\n\"texts\":[";
  for (const std::string *text : texts.values()) {
    out << (text == texts.values().front() ? "" : ",\n");
    writeJsonString(out, *text);
  }
  out << "]}</script>\n";
}

} // namespace viewer
