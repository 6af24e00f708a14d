// Reads the run's data that the viewer's page holds as JSON, with the same
// JSON library as the records and in the same file, JsonReaders.cpp.
#ifndef TRACED_STRING_TESTS_PAGEDATA_H
#define TRACED_STRING_TESTS_PAGEDATA_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// The members of the page's data that the tests look at.
struct PageData {
  std::vector<std::string> texts;              ///< the table of texts
  std::vector<std::vector<std::size_t>> lines; ///< each line's fields
  /// The position of each field of a line, by the name the data gives it.
  std::map<std::string, std::size_t> lineFields;
  /// Each kind of line's patterns by name ("row", "step", "title", ...);
  /// a pattern that is null has no value.
  std::vector<std::map<std::string, std::optional<std::string>>> kinds;
  /// Each statement's place, as a title says it (its field "where").
  std::vector<std::string> statementPlaces;

  /// Whether each kind of line draws an arrow a move could have avoided.
  std::vector<bool> kindsAvoidable;

  /// Field \p name of line \p i; 0 where the line leaves it out.
  std::size_t field(std::size_t i, const std::string &name) const;
  /// The indices of the lines whose arrows a move could have avoided.
  std::vector<std::size_t> avoidableLines() const;
};

/// A case of filling a sentence's slots, as the viewer and the page's
/// script both fill them.
struct FillCase {
  std::string pattern;
  std::map<std::string, std::string> values;
  std::string filled;
};

/// The cases in the JSON file \p path: [{"pattern", "values", "filled"}...].
std::vector<FillCase> readFillCases(const std::string &path);

/// The page's data in \p json. Text that is not one well-formed JSON
/// object, "texts" that are not strings, "lines" that are not arrays of
/// numbers, or "kinds" and "statements" of another shape fail the test.
PageData parsePageData(const std::string &json);

#endif // TRACED_STRING_TESTS_PAGEDATA_H
