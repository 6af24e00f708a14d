// The number that tells apart the copies of the library writing records
// under one pid: a program and a plugin linked to the static library, or a
// program and the one it exec'd.
#ifndef TRACED_STRING_RECORDS_RECORDERNUMBER_H
#define TRACED_STRING_RECORDS_RECORDERNUMBER_H

#include <cstdint>

namespace traced_string::records {

/// This copy of the library's number in this program: the random bytes
/// the kernel gives each program it starts (AT_RANDOM), mixed with where
/// this copy lies in memory, so that two copies in one program, or two
/// programs one after the other under one pid, draw different numbers. A
/// child made by fork() keeps its parent's.
std::uint32_t recorderNumber();

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_RECORDERNUMBER_H
