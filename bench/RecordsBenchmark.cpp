// Cost of a run record: a traced member (the constant subscript) with the
// records off, as in every run without TRACED_STRING_EVENTS, and with them
// on, each record carrying its call stack and going to a file in a fresh
// temporary folder. The difference is the cost of one record. The stacks
// are walked with the steps the library learns, and then, for comparison,
// by the unwinder alone; the counters learnt_walks and unwound_walks say
// how many stacks per iteration were walked each way.
//
// The records file is made with the mapped header, as the viewer makes
// its own, so that records go through the shared mapping; with the
// argument --appended it is an ordinary file, appended to. Beside them,
// BM_BareWrite times one write call of a record's bytes to a file in the
// same folder: what a record appended costs at the least.
//
// The library reads the variable once, at the first trace line, so this
// program sets it before any String is built, and turns the records off and
// on again by the library's own switch between the benchmarks.
#include "DiscardedTrace.h"
#include "RunRecords.h"
#include "records/MappedLayout.h"

#include <traced_string/MappedRecordsFile.h>
#include <traced_string/String.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace records = traced_string::records;

/// The records file, in a folder of its own under TMPDIR or /tmp; the
/// folder is removed when the benchmarks are done.
class RecordsFolder {
public:
  RecordsFolder() {
    const char *tmp = std::getenv("TMPDIR"); // NOLINT(concurrency-mt-unsafe)
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
        "/records_benchmark_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      folder = pattern;
      file = folder + "/records.jsonl";
    }
  }
  ~RecordsFolder() {
    std::remove(file.c_str());
    rmdir(folder.c_str());
  }
  RecordsFolder(const RecordsFolder &) = delete;
  RecordsFolder &operator=(const RecordsFolder &) = delete;

  std::string folder;
  std::string file;
};

RecordsFolder *records_folder = nullptr;

/// Whether the records go through the shared mapping.
bool mappedRecords = true;

/// Empties the records file: an appended one is cut to nothing; a mapped
/// one has its slots reserved again from the first, over the old ones, so
/// that the mapping stays as it is.
void rewindRecords() {
  if (!mappedRecords) {
    truncate(records_folder->file.c_str(), 0);
    return;
  }
  const std::uint64_t first = records::mapped::kHeaderSize;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int fd = open(records_folder->file.c_str(), O_WRONLY | O_CLOEXEC);
  pwrite(fd, &first, sizeof first, records::mapped::kEndOffset);
  close(fd);
}

/// The last line of the records file at \p path, with its line feed.
std::string lastRecord(const std::string &path) {
  std::string text;
  if (mappedRecords) {
    records::MappedRecordsReader reader(path);
    for (std::string_view slot = reader.next(false); !slot.empty();
         slot = reader.next(false)) {
      text = slot;
    }
  } else {
    std::ifstream in(path);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  return text.substr(text.rfind('\n', text.size() - 2) + 1);
}

/// Runs the constant subscript once per iteration, with the records as
/// \p on says, their stacks walked with the steps learnt or not.
void subscripts(benchmark::State &state, bool on, bool learnt = true) {
  const DiscardedTrace trace;
  const String text("records");
  records::state.store(on ? records::State::on : records::State::off);
  records::learntSteps.store(learnt);
  const records::WalkCounts before = records::walkCounts();
  std::size_t written = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text[3]);
    // Keeps the file small; each record is a line of about 300 bytes.
    if (on && ++written % 65536 == 0) {
      state.PauseTiming();
      rewindRecords();
      state.ResumeTiming();
    }
  }
  const records::WalkCounts after = records::walkCounts();
  state.counters["learnt_walks"] =
      benchmark::Counter(static_cast<double>(after.learnt - before.learnt),
                         benchmark::Counter::kAvgIterations);
  state.counters["unwound_walks"] =
      benchmark::Counter(static_cast<double>(after.unwound - before.unwound),
                         benchmark::Counter::kAvgIterations);
  records::state.store(records::State::on);
  records::learntSteps.store(true);
}

/// Reads a character of \p text from \p depth calls further down, so that
/// a record's stack is deeper: 16 calls make it 27 frames, past the 16 a
/// record once kept.
__attribute__((noinline)) char readAtDepth(const String &text, int depth) {
  if (depth == 0) {
    return text[3];
  }
  const char read = readAtDepth(text, depth - 1);
  benchmark::DoNotOptimize(read); // keeps the call from becoming a jump
  return read;
}

/// The constant subscript with the records on, called 16 calls deep.
void BM_SubscriptRecordsOnSixteenFrames(benchmark::State &state) {
  const DiscardedTrace trace;
  const String text("records");
  std::size_t written = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(readAtDepth(text, 16));
    if (++written % 65536 == 0) {
      state.PauseTiming();
      rewindRecords();
      state.ResumeTiming();
    }
  }
}

void BM_SubscriptRecordsOff(benchmark::State &state) {
  subscripts(state, false);
}

void BM_SubscriptRecordsOn(benchmark::State &state) { subscripts(state, true); }

void BM_SubscriptRecordsOnUnwinderOnly(benchmark::State &state) {
  subscripts(state, true, false);
}

/// One write call of a record's bytes per iteration, appended to a file
/// beside the records file: the bytes of the last record written, by the
/// benchmark before.
void BM_BareWrite(benchmark::State &state) {
  const std::string recordBytes = lastRecord(records_folder->file);
  const std::string file = records_folder->folder + "/bare.jsonl";
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int fd =
      open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  std::size_t written = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(write(fd, recordBytes.data(), recordBytes.size()));
    if (++written % 65536 == 0) {
      state.PauseTiming();
      ftruncate(fd, 0);
      state.ResumeTiming();
    }
  }
  state.counters["bytes"] = static_cast<double>(recordBytes.size());
  close(fd);
  std::remove(file.c_str());
}

BENCHMARK(BM_SubscriptRecordsOff);
BENCHMARK(BM_SubscriptRecordsOn);
BENCHMARK(BM_BareWrite);
BENCHMARK(BM_SubscriptRecordsOnSixteenFrames);
BENCHMARK(BM_SubscriptRecordsOnUnwinderOnly);

} // namespace

int main(int argc, char **argv) {
  RecordsFolder folder;
  if (folder.folder.empty()) {
    std::perror("records_benchmark: cannot make a temporary folder");
    return 1;
  }
  records_folder = &folder;
  mappedRecords = argc < 2 || std::strcmp(argv[1], "--appended") != 0;
  if (!mappedRecords) {
    argv[1] = argv[0];
    --argc;
    ++argv;
  } else if (!records::createMappedRecords(folder.file)) {
    std::perror("records_benchmark: cannot make the records file");
    return 1;
  }
  setenv("TRACED_STRING_EVENTS", folder.file.c_str(), 1);
  {
    const DiscardedTrace trace;
    const String first; // opens the records file
  }
  if (records::state.load() != records::State::on) {
    return 1; // the library said why on standard error
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
