#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Quorvane and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --workflow --preset default

# The core, the command line and their tests once more under AddressSanitizer
# and UndefinedBehaviorSanitizer: any report fails the run.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize

# Every fuzz target for half a minute from its seed corpus, which keeps CI
# within its twenty minutes; longer runs are by hand (doc/fuzzing.md).
fuzz/run.sh 30

# The speed comparison on a small list, as a check of its script: every
# contender must write the same links.db; no time is judged.
bench/compare.sh --links 10000 --runs 3 --output-dir build/bench-smoke

# The Debian package: built, linted, installed, used, removed without a trace.
scripts/test-packages.sh

# The 32-bit Windows program and the core's tests, cross-built and run under Wine.
scripts/test-windows.sh
