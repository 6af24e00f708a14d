// The records file: where the environment says it is, opening it, and
// writing to it.
#ifndef TRACED_STRING_RECORDS_RECORDSFILE_H
#define TRACED_STRING_RECORDS_RECORDSFILE_H

#include <cstdint>
#include <string_view>

namespace traced_string::records {

/// Which file a descriptor names: its device and inode numbers.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

/// The identity of the file open as \p fd; on Windows, where files have
/// no inode numbers, always the same.
FileIdentity identityOf(int fd);

/// Whether \p fd still names the file \p identity was taken of: a program
/// that closes its descriptors and opens a file of its own may be given
/// the records file's number. False where \p fd is closed.
bool stillNames(int fd, const FileIdentity &identity);

/// Why records stop when stillNames is false.
constexpr std::string_view kDescriptorTaken =
    "the program closed the records file's descriptor";

/// The value of TRACED_STRING_EVENTS, or null. Where the C library can
/// tell, a program running with raised privileges (setuid, setgid) never
/// sees it.
const char *recordsPath();

/// Opens \p path for appending, creating it with mode 0644 less the umask;
/// programs this one starts do not inherit the descriptor, and it is never
/// one of the standard streams' 0, 1 and 2, even when one of them is
/// closed. Only a regular file or a character device (/dev/null, a
/// terminal) is accepted: a FIFO or a socket could block the program, or
/// end it with SIGPIPE when its reader leaves. On failure, complains and
/// gives -1.
int openForAppending(const char *path);

/// Opens \p path for reading and writing if it is a regular file that
/// begins with the mapped layout's header, as the viewer makes it; gives -1,
/// without a complaint, for any other file, which is appended to instead.
/// The descriptor is kept from started programs and from 0, 1 and 2, as
/// openForAppending keeps its own.
int openMapped(const char *path);

/// Takes away the SIGXFSZ that a write or a growth of the records file
/// past the process's file size limit raised on the calling thread, whose
/// signals are held back meanwhile, so that it never ends the program: the
/// failure (EFBIG) is reported instead. A SIGXFSZ the program ignores was
/// never raised.
void takeFileSizeSignal();

/// Closes the records file opened as \p fd.
void closeRecords(int fd);

/// Writes \p bytes with one write call; false, with errno set, unless all
/// of them went. Called with the thread's signals held back: where the
/// file would pass the process's size limit (EFBIG), the SIGXFSZ that the
/// write raised is taken, and never ends the program.
bool writeOnce(int fd, std::string_view bytes);

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_RECORDSFILE_H
