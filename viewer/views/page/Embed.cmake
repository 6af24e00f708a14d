# Writes a C++ source that defines the page's style sheet and script as
# string constants, from page.css and page.js, so that they are edited,
# read and linted as what they are.
#
#   cmake -DCSS=... -DJS=... -DOUTPUT=... -P Embed.cmake
file(READ "${CSS}" css)
file(READ "${JS}" js)
foreach(text IN ITEMS css js)
  string(FIND "${${text}}" ")page\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${text} holds the raw string's closing sequence )page\"")
  endif()
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by viewer/views/page/Embed.cmake from page.css and page.js.
#include \"views/Page.h\"

namespace viewer {
const char *const kPageStyle = R\"page(${css})page\";
const char *const kPageScript = R\"page(${js})page\";
} // namespace viewer
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
