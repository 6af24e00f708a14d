// A records file written through the shared mapping, in-process: what its
// reader gives while it is written, and after a writer died making a
// record, whose slot was reserved and never committed.
#include "RunCommand.h"
#include "records/MappedLayout.h"
#include "records/MappedRecords.h"

#include <traced_string/MappedRecordsFile.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace records = traced_string::records;

/// Reserves a slot for \p text in the file open as \p fd and writes the
/// text there, but never commits it, as a writer killed while making it
/// leaves it.
void reserveWithoutCommitting(int fd, std::string_view text) {
  std::uint64_t end = 0;
  ASSERT_EQ(pread(fd, &end, sizeof end, records::mapped::kEndOffset),
            static_cast<ssize_t>(sizeof end));
  const std::uint64_t reserved = end + records::mapped::slotSize(text.size());
  ASSERT_EQ(pwrite(fd, &reserved, sizeof reserved, records::mapped::kEndOffset),
            static_cast<ssize_t>(sizeof reserved));
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), static_cast<off_t>(end + 8)),
            static_cast<ssize_t>(text.size()));
}

// A slot its writer never committed holds back a reader while writers may
// still run, and is left out, with its text and padding, once they have
// ended: the file becomes the committed lines alone. The reader finds the
// next slot 8 bytes at a time, whatever the size of the slot left: 24
// bytes (an odd number of words) and 32.
TEST(MappedRecordsFileTest, SlotNeverCommittedIsLeftOutWhole) {
  for (const std::string_view left :
       {"{\"seq\":2,", "{\"seq\":2,\"chars\":\"tor"}) {
    SCOPED_TRACE(left);
    const std::string path = freshDirectory("mapped_records_") + "/run.jsonl";
    ASSERT_TRUE(records::createMappedRecords(path));
    EXPECT_FALSE(records::createMappedRecords(path));      // never made twice
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC); // NOLINT
    ASSERT_GE(fd, 0);
    {
      records::MappedRecords writer;
      ASSERT_TRUE(writer.map(fd, records::identityOf(fd)));
      ASSERT_TRUE(writer.append("{\"seq\":1}\n"));
      reserveWithoutCommitting(fd, left);
      ASSERT_TRUE(writer.append("{\"seq\":3}\n{\"seq\":4}\n"));
    }
    close(fd);

    records::MappedRecordsReader live(path);
    EXPECT_EQ(live.next(false), "{\"seq\":1}\n");
    EXPECT_EQ(live.next(false), "");
    EXPECT_EQ(live.next(true), "{\"seq\":3}\n{\"seq\":4}\n");
    EXPECT_EQ(live.next(true), "");

    ASSERT_TRUE(records::convertMappedRecords(path));
    EXPECT_EQ(fileContent(path), "{\"seq\":1}\n{\"seq\":3}\n{\"seq\":4}\n");
  }
}

// Records that fill more than the file's first chunk are read whole, the
// writer and the reader each mapping the part of the file they are at.
TEST(MappedRecordsFileTest, FileGrowsAsRecordsCome) {
  const std::string path = freshDirectory("mapped_records_") + "/run.jsonl";
  ASSERT_TRUE(records::createMappedRecords(path));
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC); // NOLINT
  ASSERT_GE(fd, 0);
  records::MappedRecords writer;
  ASSERT_TRUE(writer.map(fd, records::identityOf(fd)));
  records::MappedRecordsReader reader(path);
  std::string line(1000, 'x');
  line.back() = '\n';
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(writer.append(line));
    ASSERT_EQ(reader.next(false), line) << i;
  }
  EXPECT_EQ(reader.next(false), "");
  // A slot larger than what the writer and the reader map at a time, and
  // slots read well after they were written, the mapping moved on.
  std::string large(3U << 19U, 'y');
  large.back() = '\n';
  ASSERT_TRUE(writer.append(large));
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(writer.append(line));
  }
  EXPECT_EQ(reader.next(false), large);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(reader.next(false), line) << i;
  }
  EXPECT_EQ(reader.next(false), "");
  close(fd);
}

} // namespace
