#include "text/DemangledName.h"

#include "text/Text.h"

#include <cctype>

namespace viewer {

namespace {

constexpr std::size_t kNowhere = std::string_view::npos;

bool isIdentifierCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

/// The length of the operator's name that starts at \p i: "operator<<",
/// "operator()", "operator new[]" up to its parameters, a conversion's
/// "operator bool"; 0 where none starts there.
std::size_t operatorLength(std::string_view text, std::size_t i) {
  constexpr std::string_view kKeyword = "operator";
  if (text.compare(i, kKeyword.size(), kKeyword) != 0 ||
      (i > 0 && isIdentifierCharacter(text[i - 1]))) {
    return 0;
  }
  const std::size_t after = i + kKeyword.size();
  if (text.compare(after, 2, "()") == 0 || text.compare(after, 2, "[]") == 0) {
    return kKeyword.size() + 2;
  }
  if (after < text.size() && isIdentifierCharacter(text[after])) {
    return 0; // a name that begins with "operator"
  }
  // The longest operator that starts there: "operator=<int>" is
  // operator= with a template argument, "operator<<" is one operator.
  constexpr std::string_view kSymbols[] = {
      "<<=", ">>=", "->*", "<=>", "<<", ">>", "<=", ">=", "==", "!=",
      "&&",  "||",  "++",  "--",  "->", "+=", "-=", "*=", "/=", "%=",
      "^=",  "&=",  "|=",  "+",   "-",  "*",  "/",  "%",  "^",  "&",
      "|",   "~",   "!",   "=",   "<",  ">",  ","};
  for (const std::string_view symbol : kSymbols) {
    if (text.compare(after, symbol.size(), symbol) == 0) {
      return kKeyword.size() + symbol.size();
    }
  }
  const std::size_t parameters = text.find('(', after);
  return (parameters == kNowhere ? text.size() : parameters) - i;
}

bool isOpening(char c) { return c == '<' || c == '(' || c == '{' || c == '['; }

bool isClosing(char c) { return c == '>' || c == ')' || c == '}' || c == ']'; }

/// Gives \p visit the index of each character of \p text outside brackets,
/// and of each outermost bracket, opening and closing; an operator's name
/// is passed over whole, so that "operator<" opens nothing.
template <typename Visit>
void forEachOutsideBrackets(std::string_view text, const Visit &visit) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t name = operatorLength(text, i);
    if (name > 0) {
      i += name - 1;
      continue;
    }
    const char c = text[i];
    if (isOpening(c)) {
      if (depth++ == 0) {
        visit(i);
      }
    } else if (isClosing(c) && depth > 0) {
      if (--depth == 0) {
        visit(i);
      }
    } else if (depth == 0) {
      visit(i);
    }
  }
}

bool isSeparator(std::string_view text, std::size_t i) {
  return text.compare(i, 2, "::") == 0;
}

/// "vector<String>" as its name and template arguments.
NamePart partOf(std::string_view text) {
  std::size_t open = kNowhere;
  std::size_t close = kNowhere;
  forEachOutsideBrackets(text, [&](std::size_t i) {
    if (open == kNowhere && text[i] == '<') {
      open = i;
    } else if (open != kNowhere && close == kNowhere) {
      close = i; // the bracket that closes it: nothing between is visited
    }
  });
  if (open == kNowhere) {
    return {std::string(text), std::nullopt};
  }
  const std::size_t end = close == kNowhere ? text.size() : close;
  return {std::string(trimmed(text.substr(0, open))),
          std::string(text.substr(open + 1, end - open - 1))};
}

} // namespace

std::string DemangledName::withoutTemplateArguments() const {
  std::string text;
  for (const NamePart &part : scope) {
    text += part.name + "::";
  }
  return text + own.name;
}

bool DemangledName::inLambda() const {
  const auto isLambda = [](const NamePart &part) {
    return part.name.find("{lambda") != std::string::npos;
  };
  bool found = isLambda(own);
  for (const NamePart &part : scope) {
    found = found || isLambda(part);
  }
  return found;
}

DemangledName readDemangledName(std::string_view text) {
  DemangledName read;
  // The parameter list is the last parenthesis outside brackets, unless a
  // scope follows it: "(anonymous namespace)::f(int)".
  std::size_t opened = kNowhere;
  std::size_t open = kNowhere;
  std::size_t close = kNowhere;
  forEachOutsideBrackets(text, [&](std::size_t i) {
    if (text[i] == '(') {
      opened = i;
    } else if (text[i] == ')') {
      open = opened;
      close = i;
    } else if (isSeparator(text, i)) {
      open = close = kNowhere;
    }
  });
  std::string_view head = text;
  if (close != kNowhere) {
    read.parameters = std::string(text.substr(open + 1, close - open - 1));
    read.qualifiers = std::string(trimmed(text.substr(close + 1)));
    head = text.substr(0, open);
  }
  // The return type ends at the last space outside brackets, but for one
  // before template arguments ("operator< <int>"); scopes are separated by
  // "::" after it.
  std::size_t start = 0;
  std::vector<std::size_t> separators;
  forEachOutsideBrackets(head, [&](std::size_t i) {
    if (head[i] == ' ' && head.compare(i + 1, 1, "<") != 0) {
      start = i + 1;
      separators.clear();
    } else if (isSeparator(head, i)) {
      separators.push_back(i);
    }
  });
  read.returnType = std::string(trimmed(head.substr(0, start)));
  for (const std::size_t separator : separators) {
    read.scope.push_back(partOf(head.substr(start, separator - start)));
    start = separator + 2;
  }
  read.own = partOf(head.substr(start));
  return read;
}

std::vector<std::string> templateArgumentsOf(std::string_view arguments) {
  std::vector<std::string> split;
  std::size_t start = 0;
  forEachOutsideBrackets(arguments, [&](std::size_t i) {
    if (arguments[i] == ',') {
      split.emplace_back(trimmed(arguments.substr(start, i - start)));
      start = i + 1;
    }
  });
  const std::string_view last = trimmed(arguments.substr(start));
  if (!last.empty() || !split.empty()) {
    split.emplace_back(last);
  }
  return split;
}

} // namespace viewer
