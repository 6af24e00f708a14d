// Reads the run's data that the viewer's page holds as JSON, with the same
// JSON library as the records and in the same file, JsonReaders.cpp.
#ifndef TRACED_STRING_TESTS_PAGEDATA_H
#define TRACED_STRING_TESTS_PAGEDATA_H

#include <cstddef>
#include <string>
#include <vector>

/// The members of the page's data that the tests look at.
struct PageData {
  std::vector<std::string> texts;              ///< the table of texts
  std::vector<std::vector<std::size_t>> lines; ///< each line's fields
};

/// The page's data in \p json. Text that is not one well-formed JSON
/// object, "texts" that are not strings, or "lines" that are not arrays of
/// numbers fail the test.
PageData parsePageData(const std::string &json);

#endif // TRACED_STRING_TESTS_PAGEDATA_H
