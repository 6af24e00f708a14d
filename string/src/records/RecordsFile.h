// The records file: where the environment says it is, opening it, and
// writing to it.
#ifndef TRACED_STRING_RECORDS_RECORDSFILE_H
#define TRACED_STRING_RECORDS_RECORDSFILE_H

#include <string_view>

namespace traced_string::records {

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

/// Closes the records file opened as \p fd.
void closeRecords(int fd);

/// Writes \p bytes with one write call; false, with errno set, unless all
/// of them went.
bool writeOnce(int fd, std::string_view bytes);

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_RECORDSFILE_H
