#include "views/PageData.h"

#include "text/Html.h"
#include "text/Text.h"
#include "views/Marks.h"
#include "views/Wording.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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

/// Distinct values, each given the index of its first appearance.
template <typename Value> class Table {
public:
  std::size_t indexOf(Value value) {
    const auto [found, added] = indices.emplace(std::move(value), 0);
    if (added) {
      found->second = order.size();
      order.push_back(&found->first);
    }
    return found->second;
  }
  const std::vector<const Value *> &values() const { return order; }

private:
  std::unordered_map<Value, std::size_t> indices;
  std::vector<const Value *> order;
};

class DataWriter {
public:
  DataWriter(std::ostream &output, const Model &shown,
             const std::function<std::string(const Statement &)> &idOf)
      : out(output), model(shown), sourceId(idOf), longest(longestSpan(shown)) {
  }

  void write() {
    std::size_t widest = 0;
    for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
      widest = std::max(widest, displayWidth(rowText(row)));
    }
    out << "<script type=\"application/json\" id=\"run\">{\"first\":"
        << (model.events.empty() ? 1 : model.events.front().line)
        << ",\"rowsAtOnce\":" << rowsDrawnAtOnce() << ",\"widest\":" << widest
        << ",\"openEnded\":" << (model.openEnded() ? "true" : "false")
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
      out << ']';
    }
    out << "],\n\"lines\":[";
    std::size_t row = 0;
    for (std::size_t i = 0; i < model.events.size(); ++i) {
      const bool isRow =
          row < model.chartEvents.size() && model.chartEvents[row] == i;
      out << (i == 0 ? "" : ",\n");
      line(model.events[i], isRow ? row : kNone);
      row += isRow ? 1 : 0;
    }
    out << "],\n\"gaps\":[";
    // Lines whose number is not one more than the line before's.
    bool firstGap = true;
    for (std::size_t i = 1; i < model.events.size(); ++i) {
      if (model.events[i].line != model.events[i - 1].line + 1) {
        out << (firstGap ? "[" : ",[") << i << ',' << model.events[i].line
            << ']';
        firstGap = false;
      }
    }
    out << "],\n\"strings\":[";
    unsigned long long previous = 0;
    std::size_t built = 0;
    for (const auto &[n, life] : model.strings) {
      out << (n == model.strings.begin()->first ? "" : ",\n");
      strings(life, previous, built);
      previous = n;
      built = life.chartBuilt;
    }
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

private:
  /// The text of chart row \p row, filled in.
  std::string rowText(std::size_t row) const {
    const Event &event = model.events[model.chartEvents[row]];
    return fill(rowPattern(model, event), [&](std::string_view name) {
      return slotValue(model, event, name);
    });
  }

  /// A JSON string, as text for a kind.
  static std::string json(std::string_view text) {
    std::ostringstream written;
    writeJsonString(written, text);
    return std::move(written).str();
  }

  /// The kind of \p event, chart row \p row (kNone: folded into the row
  /// before), as JSON.
  std::string kindOf(const Event &event, std::size_t row) const {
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
        row == kNone ? std::vector<Arrow>() : arrowsOf(model, row);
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

  void line(const Event &event, std::size_t row) {
    const auto kind = static_cast<long long>(kinds.indexOf(kindOf(event, row)));
    const auto statement = event.statement == kNone
                               ? 0LL
                               : static_cast<long long>(event.statement) + 1;
    if (!event.isTrace()) {
      numbers(std::array<long long, 4>{
          kind, 0, textIndex(showOutput(event.text)), statement});
      return;
    }
    numbers(std::array<long long, 10>{
        kind, static_cast<long long>(event.self),
        textIndex(charsText(event.after)), statement,
        static_cast<long long>(event.other),
        event.otherRole() == Role::operand
            ? textIndex(charsText(event.otherChars))
            : 0,
        static_cast<long long>(event.offset.value_or(0)),
        static_cast<long long>(event.subscripts),
        static_cast<long long>(event.constSubscripts),
        event.pid == model.mainPid ? 0 : static_cast<long long>(event.pid)});
  }

  /// The kind of String \p life is, as JSON.
  std::string stringKindOf(const StringLife &life) const {
    const bool isLongest = life.span() == longest;
    std::string classes = "lifeline";
    classes += life.shortLived() ? " short" : "";
    classes += life.destroyed ? "" : " open";
    classes += isLongest ? " longest" : "";
    const bool placed = model.statementOf(model.events[life.built]) != nullptr;
    return "{\"lifeline\":" + json(lifelinePattern(life, placed)) +
           ",\"life\":" + json(lifePattern(life)) +
           ",\"notes\":" + json(notesText(life, isLongest)) +
           ",\"classes\":" + json(classes) +
           ",\"never\":" + json(life.destroyed ? "" : neverDestroyedPattern()) +
           "}";
  }

  static std::string neverDestroyedPattern() {
    const std::vector<PageWord> &words = pageWords();
    const auto found =
        std::find_if(words.begin(), words.end(), [](const PageWord &word) {
          return word.name == "neverDestroyed";
        });
    return found == words.end() ? std::string() : std::string(found->pattern);
  }

  void strings(const StringLife &life, unsigned long long previousNumber,
               std::size_t previousBuilt) {
    const std::size_t lastEvent = life.destroyed
                                      ? model.chartEvents[life.chartEnded]
                                      : model.events.size() - 1;
    numbers(std::array<long long, 9>{
        static_cast<long long>(life.number - previousNumber),
        static_cast<long long>(life.column),
        static_cast<long long>(life.chartBuilt) -
            static_cast<long long>(previousBuilt),
        static_cast<long long>(life.span()),
        static_cast<long long>(stringKinds.indexOf(stringKindOf(life))),
        textIndex(charsText(life.first)), textIndex(charsText(life.last)),
        model.chartEvents[life.chartBuilt] == life.built
            ? 0
            : static_cast<long long>(life.built) + 1,
        lastEvent == life.ended ? 0 : static_cast<long long>(life.ended) + 1});
  }

  template <std::size_t N>
  void numbers(const std::array<long long, N> &fields) {
    std::size_t used = N;
    while (used > 1 && fields[used - 1] == 0) {
      --used;
    }
    out << '[';
    for (std::size_t k = 0; k < used; ++k) {
      out << (k == 0 ? "" : ",") << fields[k];
    }
    out << ']';
  }

  long long textIndex(std::string text) {
    return static_cast<long long>(texts.indexOf(std::move(text)));
  }

  std::ostream &out;
  const Model &model;
  const std::function<std::string(const Statement &)> &sourceId;
  const std::size_t longest; ///< the most rows a String lived
  Table<std::string> kinds;
  Table<std::string> stringKinds;
  Table<std::string> texts;
};

} // namespace

void writePageData(
    std::ostream &out, const Model &model,
    const std::function<std::string(const Statement &)> &sourceId) {
  DataWriter(out, model, sourceId).write();
}

} // namespace viewer
