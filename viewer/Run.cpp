#include "Run.h"

#include <algorithm>

namespace viewer {

namespace {

/// The trace line that starts at \p i, if one does.
std::optional<Member> traceLineAt(std::string_view output, std::size_t i) {
  for (const MemberInfo &info : members()) {
    if (output.compare(i, info.gbkLine.size(), info.gbkLine) == 0) {
      return info.member;
    }
  }
  return std::nullopt;
}

class RunBuilder {
public:
  explicit RunBuilder(Run &target) : run(target) {}

  /// Adds the program's own text between two trace lines (or the ends).
  void addOutput(std::string_view text, bool traceFollows) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      Row row;
      row.kind = Row::Kind::output;
      row.text = std::string(text.substr(0, end));
      row.cutBefore = midLine;
      if (end == std::string_view::npos) {
        row.cutAfter = traceFollows;
        midLine = true;
        text = {};
      } else {
        midLine = false;
        text.remove_prefix(end + 1);
      }
      add(std::move(row));
    }
  }

  /// Adds a trace line found in the output, with the first record not yet
  /// used that is of the same member; records skipped on the way were not
  /// printed.
  void addPrintedTrace(Member member) {
    const auto &records = run.records;
    const auto match =
        std::find_if(records.begin() + static_cast<std::ptrdiff_t>(nextRecord),
                     records.end(),
                     [member](const Record &r) { return r.member == member; });
    if (match == records.end()) {
      add(traceRow(member, std::nullopt, true));
      return;
    }
    const auto index = static_cast<std::size_t>(match - records.begin());
    addUnprintedUpTo(index);
    add(traceRow(member, index, true));
    nextRecord = index + 1;
  }

  /// Adds the records from the next one unused up to \p end as trace lines
  /// that never reached the output.
  void addUnprintedUpTo(std::size_t end) {
    for (; nextRecord < end; ++nextRecord) {
      add(traceRow(run.records[nextRecord].member, nextRecord, false));
    }
  }

private:
  static Row traceRow(Member member, std::optional<std::size_t> record,
                      bool printed) {
    Row row;
    row.kind = Row::Kind::trace;
    row.member = member;
    row.record = record;
    row.printed = printed;
    return row;
  }

  void add(Row row) {
    row.line = run.rows.size() + 1;
    run.rows.push_back(std::move(row));
    const Row &added = run.rows.back();
    const Record *record = run.recordOf(added);
    if (record == nullptr) {
      return;
    }
    if (isConstructor(record->member)) {
      Life &life = run.strings[record->object];
      life.number = record->object;
      life.builtRecord = *added.record;
    }
  }

  Run &run;
  std::size_t nextRecord = 0;
  bool midLine = false;
};

} // namespace

std::size_t Run::traceLines() const {
  return static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [](const Row &row) {
        return row.kind == Row::Kind::trace;
      }));
}

std::size_t Run::notPrinted() const {
  return static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [](const Row &row) {
        return row.kind == Row::Kind::trace && !row.printed;
      }));
}

Run buildRun(std::string_view output, Records records) {
  Run run;
  run.records = std::move(records.records);
  run.otherProcesses = records.otherProcesses;
  run.problems = std::move(records.problems);

  RunBuilder builder(run);
  std::size_t textStart = 0;
  for (std::size_t i = 0; i < output.size();) {
    const std::optional<Member> member = traceLineAt(output, i);
    if (!member) {
      ++i;
      continue;
    }
    builder.addOutput(output.substr(textStart, i - textStart), true);
    builder.addPrintedTrace(*member);
    i += infoOf(*member).gbkLine.size();
    textStart = i;
  }
  builder.addOutput(output.substr(textStart), false);
  builder.addUnprintedUpTo(run.records.size());
  return run;
}

} // namespace viewer
