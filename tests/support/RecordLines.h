// Reads a run records file as the format defines it, without any other
// reader: one JSON object per line, each string's characters standing for
// bytes of the same value. The lines are parsed in JsonReaders.cpp, the one
// file that includes the JSON library, and given back as plain members.
#ifndef TRACED_STRING_TESTS_RECORDLINES_H
#define TRACED_STRING_TESTS_RECORDLINES_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

/// One frame of a record's call stack: the module's path, and the address
/// as that module's debug information counts addresses.
struct StackFrame {
  std::string module;
  std::uintptr_t address = 0;
};

/// A line describing a module ("kind":"module").
struct ModuleLine {
  std::string text; ///< the line as written
  long pid = 0;
  unsigned long long recorder = 0; ///< the copy of the library that wrote it
  long id = 0;                     ///< the module's number in its process
  std::string path;                ///< the module's file, as bytes
};

/// A record: one trace line. Strings are given as the bytes they stand for.
struct Record {
  std::string text; ///< the line as written
  unsigned long long seq = 0;
  long pid = 0;
  unsigned long long recorder = 0; ///< the copy of the library that wrote it
  std::string member;
  unsigned long long object = 0;
  std::optional<unsigned long long> other;
  std::optional<unsigned long long> offset; ///< a subscript's
  unsigned long long count = 0;
  std::string chars;
  std::optional<std::string> module;
  std::optional<std::uintptr_t> address;
  /// The call stack, innermost first, each frame's module path taken from
  /// the module lines of the record's process.
  std::vector<StackFrame> stack;
};

/// The lines of a records file, each kind in the file's order.
struct RecordLines {
  std::vector<ModuleLine> modules;
  std::vector<Record> records;
};

/// Every line of \p content, parsed. Each of these fails the test: a line
/// that is not a whole JSON object, a member the format requires that is
/// missing or of another type, a character beyond U+00FF, a last line
/// without a line feed, an address not written "0x..." in hexadecimal, a
/// frame in a module that the record's process (the record's copy of the
/// library in it) has not described before it, and a module id described
/// twice by one copy in one process.
RecordLines parseRecordLines(const std::string &content);

/// What the library writes on standard error when it stops keeping records
/// in \p path for \p reason.
inline std::string complaint(const std::string &path,
                             const std::string &reason) {
  return "traced_string: cannot write run records to \"" + path +
         "\": " + reason + "\n";
}

/// The line as written, for the tests' messages.
inline std::ostream &operator<<(std::ostream &out, const Record &record) {
  return out << record.text;
}
inline std::ostream &operator<<(std::ostream &out, const ModuleLine &module) {
  return out << module.text;
}

#endif // TRACED_STRING_TESTS_RECORDLINES_H
