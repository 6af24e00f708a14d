#!/usr/bin/env bash
# Makes docs/images/demo-page.png: the demo's lifetimes page, written by
# traced-string-view --html and photographed by headless Chromium (Debian
# package chromium) in a fresh profile, with no network use of its own.
#
#   tools/page-screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."

command -v chromium >/dev/null || {
  echo "tools/page-screenshot.sh needs Chromium (apt-get install chromium)" >&2
  exit 1
}
cmake --preset default >/dev/null
cmake --build --preset default --target string_demo traced_string_view >/dev/null

work=build/page-screenshot
rm -rf "$work"
mkdir -p "$work" docs/images
# Run from the source folder, so that the page names source files as
# demo/Demonstration.cpp rather than by their full path.
build/default/viewer/traced-string-view --html "$work/demo.html" build/default/demo/string_demo >/dev/null
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$PWD/$work/profile" --hide-scrollbars --window-size=1100,760 \
  --screenshot="$PWD/docs/images/demo-page.png" "file://$PWD/$work/demo.html" 2>/dev/null
echo "docs/images/demo-page.png"
