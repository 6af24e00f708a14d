# Writes a C++ source that defines the page's style sheet and script as
# string constants, from page.css and the script's files, so that they are
# edited, read and linted as what they are. The script's files are run in
# the order given, in one function of their own, in strict mode: what one
# declares, those after it use.
#
#   cmake -DCSS=page.css "-DJS=dom.js|run.js|..." -DOUTPUT=... -P Embed.cmake
file(READ "${CSS}" css)
string(REPLACE "|" ";" parts "${JS}")
set(js "(function () {\n'use strict';\n")
foreach(part IN LISTS parts)
  file(READ "${part}" text)
  get_filename_component(name "${part}" NAME)
  string(APPEND js "\n// --- ${name}\n${text}")
endforeach()
string(APPEND js "}());\n")
foreach(text IN ITEMS css js)
  string(FIND "${${text}}" ")page\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${text} holds the raw string's closing sequence )page\"")
  endif()
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by viewer/views/page/Embed.cmake from page.css and the script's files.
#include \"views/Page.h\"

namespace viewer {
const char *const kPageStyle = R\"page(${css})page\";
const char *const kPageScript = R\"page(${js})page\";
} // namespace viewer
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
