#!/usr/bin/env bash
# Site mode against a plain run of the same list: a directory of N records
# and a list of N new links, on the disk under build/ (not tmpfs), each run
# on a fresh copy of links.db. Prints the whole-process time and peak memory
# of both and their ratio; the goal is site mode within 3 times the plain run.
# Usage: bench/site.sh [--links N] [--program PATH]
set -euo pipefail
cd "$(dirname "$0")/.."
links=1000000 program=build/bench/cli/quorvane-convert
while [ $# -gt 0 ]; do
  case $1 in
    --links) links=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    *) echo "usage: $0 [--links N] [--program PATH]" >&2; exit 2 ;;
  esac
done
[ -x "$program" ] || { cmake --preset bench >/dev/null && cmake --build --preset bench --target quorvane-convert; }
work=${QUORVANE_SITE_WORK:-build/bench-site}
rm -rf "$work" && mkdir -p "$work/data"
perl -e 'for my $i (1 .. $ARGV[0]) { print "$i|Old title $i|http://old$i.example.com/path/|1-Jan-2026|Arts||An old description of link $i||Kim|kim\@example.com|0|No|No|0|0|Yes||No\n" }' "$links" >"$work/links.db.start"
perl -e 'for my $i (1 .. $ARGV[0]) { print "<a href=http://new$i.example.org/some/path/><b>New title $i</b></a>\nA description of the new link number $i.<br>\n" }' "$links" >"$work/list.html"
printf '1|Arts|\n' >"$work/data/categories.db"
: >"$work/data/validate.db"

measure() { # name command...
  local name=$1; shift
  cp "$work/links.db.start" "$work/data/links.db"
  printf '%s' "$links" >"$work/data/linksid.txt"
  /usr/bin/time -f "$name %e %M" "$@" 2>&1 >/dev/null | tail -1
}
site=$(measure site "$program" -q --site "$work/data" -d 22-Dec-2026 -c Arts "$work/list.html")
plain=$(measure plain "$program" -q --db "$work/data/links.db" --start next "$work/list.html")
echo "$site" | awk '{ printf "site mode:  %.2f s, %d KiB peak\n", $2, $3 }'
echo "$plain" | awk '{ printf "plain run:  %.2f s, %d KiB peak\n", $2, $3 }'
awk -v s="$(echo "$site" | cut -d" " -f2)" -v p="$(echo "$plain" | cut -d" " -f2)" \
  'BEGIN { printf "site / plain: %.1f (goal: 3 or less)\n", s / p }'
