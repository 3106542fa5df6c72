#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Quorvane and converts the sample
# list into a links.db of its own, then shows the records written.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
out=$(mktemp -d)
build/default/cli/quorvane-convert --start 41 --db "$out/links.db" samples/links.html
echo "--- $out/links.db"
cat "$out/links.db"
