#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Quorvane and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --workflow --preset default
