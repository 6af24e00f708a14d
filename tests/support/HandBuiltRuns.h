// Runs made by hand for the viewer's in-process tests: records, the output
// that printed them, and the model the viewer builds of both.
#ifndef TRACED_STRING_TESTS_HANDBUILTRUNS_H
#define TRACED_STRING_TESTS_HANDBUILTRUNS_H

#include "model/Model.h"
#include "model/RunBuilder.h"
#include "views/Page.h"
#include "views/TextChart.h"

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace viewer::handbuilt {

/// A record of \p member on String \p object holding \p chars.
inline Record call(Member member, unsigned long long object, std::string chars,
                   unsigned long long other = 0) {
  static unsigned long long seq = 0;
  Record record;
  record.seq = ++seq;
  record.pid = 7;
  record.member = member;
  record.object = object;
  record.count = chars.size();
  record.chars = std::move(chars);
  if (other != 0) {
    record.other = other;
  }
  return record;
}

/// \p record as a MovableString's.
inline Record movable(Record record) {
  record.type = Type::movableString;
  return record;
}

/// \p record as process \p pid wrote it.
inline Record from(unsigned long long pid, Record record) {
  record.pid = pid;
  return record;
}

/// A subscript of String \p object at \p offset, or without an offset.
inline Record subscript(unsigned long long object, std::string chars,
                        std::optional<unsigned long long> offset) {
  Record record = call(Member::subscript, object, std::move(chars));
  record.offset = offset;
  return record;
}

/// A concatenation of \p left, holding \p chars, and \p right.
inline Record plus(unsigned long long left, std::string chars,
                   unsigned long long right, std::string rightChars) {
  Record record = call(Member::concatenation, left, std::move(chars), right);
  record.otherCount = rightChars.size();
  record.otherChars = std::move(rightChars);
  return record;
}

/// The model of \p records with \p output as the program's output.
/// Statements given in advance: one for each record, in order.
class GivenStatements : public StatementFinder {
public:
  explicit GivenStatements(std::vector<std::optional<Statement>> given)
      : statements(std::move(given)) {}
  void prepare(const Model &, std::size_t) override {}
  const Statement *place(const Model &, std::size_t record) override {
    return record < statements.size() && statements[record]
               ? &*statements[record]
               : nullptr;
  }
  bool calledByOwnCode(const Model &, std::size_t) override { return false; }

private:
  std::vector<std::optional<Statement>> statements;
};

inline Model modelOf(const std::vector<Record> &records,
                     const std::string &output,
                     std::vector<std::optional<Statement>> statements = {}) {
  Model model;
  GivenStatements given(std::move(statements));
  RunBuilder builder(model, {}, &given);
  for (const Record &record : records) {
    builder.addRecord(record);
  }
  builder.addOutput(output);
  builder.finish();
  return model;
}

/// A run's events as the builder hands them on, one at a time, every
/// subscript among them, with the model they were made in, which keeps
/// none of them.
struct EventsAsTheyCome {
  Model model;
  std::vector<Event> events;
};

inline EventsAsTheyCome
eventsOf(const std::vector<Record> &records, const std::string &output,
         std::vector<std::optional<Statement>> statements = {}) {
  EventsAsTheyCome run;
  GivenStatements given(std::move(statements));
  RunBuilder builder(
      run.model,
      [&](const Model &, const Event &event) { run.events.push_back(event); },
      &given, Keep::counts);
  for (const Record &record : records) {
    builder.addRecord(record);
  }
  builder.addOutput(output);
  builder.finish();
  return run;
}

inline std::string printed(const std::vector<Record> &records) {
  std::string output;
  for (const Record &record : records) {
    output += std::string(formatOf(record.member).traceLine);
  }
  return output;
}

// s3 = s1 + s2, as the demo runs it, without the subscripts of the copies.
inline std::vector<Record> concatenationRecords() {
  return {
      call(Member::constructor, 1, "aaa"),
      call(Member::constructor, 2, "bbb"),
      call(Member::default_constructor, 3, ""),
      plus(1, "aaa", 2, "bbb"),
      call(Member::length_constructor, 4, std::string(6, '\0')),
      call(Member::subscript, 4, std::string(6, '\0')),
      call(Member::const_subscript, 2, "bbb"),
      call(Member::copy_constructor, 5, "aaabbb", 4),
      call(Member::destructor, 4, "aaabbb"),
      call(Member::assignment, 3, "aaabbb", 5),
      call(Member::destructor, 5, "aaabbb"),
      call(Member::destructor, 3, "aaabbb"),
  };
}

/// The text chart of \p model, as lines; \p ending says how the program
/// ended.
inline std::vector<std::string> chartOf(const Model &model,
                                        const std::string &ending = "") {
  std::ostringstream out;
  printTextChart(out, model, ending);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

/// The numbers of the lines whose copies the analyses of \p model find a
/// move could have avoided.
inline std::vector<std::size_t> avoidableLines(const Model &model) {
  std::vector<std::size_t> lines;
  for (const Event &event : model.events) {
    if (event.avoidable) {
      lines.push_back(event.line);
    }
  }
  return lines;
}

/// The page of a run of \p records with \p output as the program's
/// output, written as the viewer writes it: each event handed to the page
/// as the builder makes it, and none kept.
inline std::string
pageOfRun(const std::vector<Record> &records, const std::string &output,
          std::vector<std::optional<Statement>> statements = {}) {
  Model model;
  GivenStatements given(std::move(statements));
  Page page;
  RunBuilder builder(
      model,
      [&](const Model &run, const Event &event) { page.add(run, event); },
      &given, Keep::counts);
  for (const Record &record : records) {
    builder.addRecord(record);
  }
  builder.addOutput(output);
  builder.finish();
  std::ostringstream out;
  page.write(out, model, "prog <x>", "exit status 0");
  return out.str();
}

/// A statement at \p line of the program's own file, mine.cpp.
inline Statement at(unsigned line) {
  Statement statement;
  statement.path = statement.file = "mine.cpp";
  statement.line = line;
  return statement;
}

} // namespace viewer::handbuilt

#endif // TRACED_STRING_TESTS_HANDBUILTRUNS_H
