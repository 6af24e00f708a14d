#!/usr/bin/env bash
# Runs headless Chromium (Debian package chromium) in a fresh profile, made
# inside FOLDER, with none of Chromium's own network traffic: no QUIC, no
# first-run page, no background networking, component updates or sync. The
# OPTIONs and the URL go to Chromium as they are, and Chromium's exit status
# is this script's. Without Chromium it says so and exits 127.
#
#   tools/chromium.sh FOLDER [OPTION...] URL
#
#   tools/chromium.sh build/page --dump-dom file://$PWD/build/page.html
set -euo pipefail

if [ $# -lt 2 ] || [ ! -d "$1" ]; then
  echo "usage: tools/chromium.sh FOLDER [OPTION...] URL (FOLDER must exist)" >&2
  exit 2
fi
folder=$1
shift

chromium=
for name in chromium chromium-browser; do
  if command -v "$name" >/dev/null; then
    chromium=$name
    break
  fi
done
if [ -z "$chromium" ]; then
  echo "tools/chromium.sh needs Chromium (apt-get install chromium)" >&2
  exit 127
fi

# A new profile for every run, so that nothing one run leaves changes the
# next. Chromium takes the place of this script, so that whoever started it
# can stop it, or wait for it, directly.
# Chromium refuses to start as root inside its sandbox; only then is the
# sandbox turned off.
profile=$(mktemp -d "$(cd "$folder" && pwd)/profile.XXXXXX")
sandbox=()
if [ "$(id -u)" = 0 ]; then
  sandbox=(--no-sandbox)
fi
exec "$chromium" --headless "${sandbox[@]}" --disable-gpu --disable-quic \
  --no-first-run --disable-background-networking --disable-component-update \
  --disable-sync --user-data-dir="$profile" "$@"
