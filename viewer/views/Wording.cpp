#include "views/Wording.h"

#include "text/Text.h"

#include <algorithm>

namespace viewer {

std::string numberName(unsigned long long number) {
  return number == 0 ? "#?" : "#" + std::to_string(number);
}

std::string charsText(const Chars &chars, std::size_t shown) {
  return quoted(chars.bytes, chars.count, shown);
}

namespace {

std::string sourceName(const Event &event) {
  return event.other == event.self ? "itself" : numberName(event.other);
}

} // namespace

namespace {

/// Which process wrote \p event, where more than one wrote records.
std::string processOf(const Model &model, const Event &event) {
  return event.pid == model.mainPid
             ? ""
             : " (pid " + std::to_string(event.pid) + ")";
}

/// A line that several processes could have printed.
const char *const kProcessUnknown = "(process unknown: not labelled)";

} // namespace

std::string traceText(const Model &model, const Event &event,
                      std::size_t shown) {
  if (event.processUnknown) {
    return kProcessUnknown;
  }
  if (!event.hasRecord()) {
    return {};
  }
  std::string text =
      numberName(event.self) + " " + charsText(event.after, shown);
  switch (event.member) {
  case Member::copy_constructor:
    text += " ← copy of " + sourceName(event);
    break;
  case Member::subscript:
  case Member::const_subscript:
    text += " [" + std::to_string(event.offset.value_or(0)) + "]";
    break;
  case Member::assignment:
    text += " ← assigned from " + sourceName(event);
    break;
  case Member::concatenation:
    text += " + " + numberName(event.other) + " " +
            charsText(event.otherChars, shown);
    break;
  default:
    break;
  }
  return text + processOf(model, event);
}

std::string chartText(const Model &model, const Event &event,
                      std::size_t shown) {
  if (event.kind == Event::Kind::output) {
    return std::string("| ") + (event.cutBefore ? "…" : "") +
           showOutput(event.text) + (event.cutAfter ? "…" : "");
  }
  if (event.processUnknown) {
    return std::string(infoOf(event.member).gloss) + " " + kProcessUnknown;
  }
  if (!event.hasRecord()) {
    return std::string(infoOf(event.member).gloss);
  }
  const std::string self = numberName(event.self);
  const std::string chars = charsText(event.after, shown);
  std::string text;
  switch (event.member) {
  case Member::constructor:
    text = self + " " + chars + " built";
    break;
  case Member::default_constructor:
    text = self + " " + chars + " built by the default constructor";
    break;
  case Member::length_constructor:
    text = self + " built for operator+";
    break;
  case Member::copy_constructor:
    text = self + " " + chars + " copied from " + sourceName(event);
    break;
  case Member::destructor:
    text = self + " " + chars + " destroyed";
    break;
  case Member::assignment:
    text = self + " assigned from " + sourceName(event) + ": " + chars;
    break;
  case Member::concatenation:
    text = self + " + " + numberName(event.other) + " (" + chars + " + " +
           charsText(event.otherChars, shown) + ")";
    break;
  case Member::subscript:
  case Member::const_subscript:
    text = self + " " + std::string(infoOf(event.member).gloss);
    break;
  }
  return text + processOf(model, event) + printedText(event);
}

std::string printedText(const Event &event) {
  if (event.printed) {
    return {};
  }
  return event.printedUnknown ? " [printed? unknown]" : " [not printed]";
}

std::string foldedSubscripts(const Event &event) {
  std::string text;
  if (event.subscripts > 0) {
    text = std::to_string(event.subscripts) + "× operator[]";
  }
  if (event.constSubscripts > 0) {
    text += (text.empty() ? "" : ", ") + std::to_string(event.constSubscripts) +
            "× operator[]const";
  }
  return text;
}

std::string lifeText(const StringLife &life, const char *arrow) {
  std::string text = charsText(life.first);
  if (life.last != life.first) {
    text += std::string(" ") + arrow + " " + charsText(life.last);
  }
  return text;
}

std::string placeText(const Statement &statement) {
  std::string text = statement.place();
  if (!statement.memberOf.empty()) {
    text += " (member of " + statement.memberOf + ")";
  }
  return text;
}

std::string countsText(const Model &model) {
  const Model::Counts &counts = model.counts;
  std::string text = std::to_string(counts.built) + " Strings, " +
                     std::to_string(counts.traceLines) + " trace lines";
  if (counts.notPrinted > 0) {
    text += " (" + std::to_string(counts.notPrinted) + " not printed)";
  }
  if (counts.unlabelled > 0) {
    text += " (" + std::to_string(counts.unlabelled) + " of unknown process)";
  }
  return text;
}

} // namespace viewer
