#!/usr/bin/env bash
# The options that quorvane-convert --help names and those of its manual page
# are the same, and both show the version CMake holds.
# Usage: help_matches_manual.sh PROGRAM MANUAL VERSION
set -euo pipefail
program=$1 manual=$2 version=$3
help_options=$("$program" --help | grep -o -E -- '--[a-z]+' | sort -u)
manual_options=$(sed 's/\\-/-/g' "$manual" | grep -o -E -- '--[a-z]+' | sort -u)
if [ "$help_options" != "$manual_options" ]; then
  echo "help and manual differ:"; diff <(echo "$help_options") <(echo "$manual_options") || true; exit 1
fi
"$program" --version | grep -q -F -- "$version" || { echo "--version does not say $version"; exit 1; }
grep -q -F "Quorvane $version" "$manual" || { echo "the manual does not say $version"; exit 1; }
echo "help and manual name the same $(echo "$help_options" | wc -l) options"
