#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Quorvane and opens its window.
# Without a display it says how to get one and converts the sample list
# from the terminal instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/default/qt/quorvane
fi

cat <<'HINT'
run: there is no display to open the window on. Open it on a virtual one with
  xvfb-run build/default/qt/quorvane
or convert from the terminal with the command-line converter, as now:
HINT
out=$(mktemp -d)
echo "  build/default/cli/quorvane-convert --start 41 --db $out/links.db samples/links.html"
build/default/cli/quorvane-convert --start 41 --db "$out/links.db" samples/links.html
echo "--- $out/links.db"
cat "$out/links.db"
