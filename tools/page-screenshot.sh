#!/usr/bin/env bash
# Makes docs/images/demo-page.png: the demo's lifetimes page, written by
# traced-string-view --html and photographed by headless Chromium through
# tools/chromium.sh. The picture's source is the page itself, whose SHA-256
# goes to docs/images/demo-page.sha256, committed with the picture.
#
#   tools/page-screenshot.sh           writes the picture and the page's hash
#   tools/page-screenshot.sh --check   writes the page into
#                                      build/page-screenshot/ only, and fails
#                                      unless it is the one the committed
#                                      picture shows (no picture is taken:
#                                      the page, not its pixels, is compared)
#
# The page names the program's source files relative to the current folder
# and holds what the build's debug information says, so it is always written
# from the top folder with the default preset.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *)
    echo "usage: tools/page-screenshot.sh [--check]" >&2
    exit 2
    ;;
esac

cmake --preset default >/dev/null
cmake --build --preset default --target string_demo traced_string_view >/dev/null

work=build/page-screenshot
page=$work/demo-page.html
picture=docs/images/demo-page.png
hash=docs/images/demo-page.sha256
rm -rf "$work"
mkdir -p "$work"
build/default/viewer/traced-string-view --html "$page" build/default/demo/string_demo >/dev/null

if $check; then
  if ! sha256sum --check --status "$hash"; then
    echo "tools/page-screenshot.sh: $picture is out of date: the viewer's page for" >&2
    echo "the demo is no longer the one it shows. Run tools/page-screenshot.sh and" >&2
    echo "commit $picture and $hash." >&2
    exit 1
  fi
  echo "$picture shows the page the viewer writes now"
  exit 0
fi

# Chromium's messages show only if it fails: a headless run writes some
# about the machine's missing services even when all is well.
if ! tools/chromium.sh "$work" --hide-scrollbars --window-size=1100,760   --screenshot="$PWD/$picture" "file://$PWD/$page" 2>"$work/chromium.log" || [ ! -s "$picture" ]; then
  cat "$work/chromium.log" >&2
  echo "tools/page-screenshot.sh: Chromium did not write $picture" >&2
  exit 1
fi
sha256sum "$page" >"$hash"
echo "$picture $hash"
