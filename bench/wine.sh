#!/usr/bin/env bash
# Times the 32-bit Windows converter under Wine against the classic C
# converter built for Windows with the same cross-compiler, on one generated
# link list; both must write the same links.db. Wine's own start is in both
# times: a persistent wineserver keeps it small, and an empty run of each
# shows it.
#
#   bench/wine.sh [--links N] [--runs R] [--output-dir DIR] [--work-dir DIR]
#
#   --links N         links in the generated list (default 1000000)
#   --runs R          timed runs of each, after one warm-up (default 5)
#   --output-dir DIR  where wine.md goes (default bench/results)
#   --work-dir DIR    where the list, the links.db files and the Wine prefix
#                     are made and removed again (default $TMPDIR or /tmp)
#
# Needs the "windows" preset's tools and Wine (scripts/test-windows.sh
# installs them) and hyperfine.
set -euo pipefail

script=wine
links=1000000
runs=5
script_option() {
    case $1 in
    --links) links=$2 ;;
    *) return 1 ;;
    esac
}
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

parse_arguments "$@"
build_bench_preset
cmake --preset windows >/dev/null
cmake --build --preset windows --target quorvane-convert >/dev/null
make_work_dir
windows=$root/build/windows
# Its default date written in the code page the Windows converter writes.
i686-w64-mingw32-gcc -O2 -fexec-charset=CP949 -o "$work/classic-convert.exe" "$root/bench/classic/classic-convert.c"

export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
input=$work/links.html
"$bin/bench/GenerateLinkList" --links "$links" --seed 1 "$input"
input_bytes=$(stat -c %s "$input")
cp "$windows/cli/quorvane-convert.exe" "$work/"
cd "$work"
# Wine takes the code page from the locale's name: Korean, 949, as on the
# systems the program serves, so that its default date can be written.
wine="env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine"
search=$($wine quorvane-convert.exe --version | tr -d '\r' | sed -n 's/^byte search: //p')

$wine quorvane-convert.exe --quiet --start 41 --db quorvane.db links.html
$wine classic-convert.exe 41 links.html classic.db
if ! cmp quorvane.db classic.db; then
    echo "wine: the classic converter wrote another links.db" >&2
    exit 1
fi
hyperfine --warmup 1 --runs "$runs" --prepare "rm -f quorvane.db classic.db" --export-json times.json \
    --command-name "quorvane-convert.exe --version (Wine's start)" "$wine quorvane-convert.exe --version" \
    --command-name "quorvane-convert.exe --quiet" "$wine quorvane-convert.exe --quiet --start 41 --db quorvane.db links.html" \
    --command-name "classic C (fgets, fprintf), mingw-w64" "$wine classic-convert.exe 41 links.html classic.db" >&2

python3 - "$links" "$input_bytes" "$runs" "$search" "$output_dir/wine.md" <<'PYTHON'
import json, statistics, sys
links, size, runs, search, table = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
results = json.load(open("times.json"))["results"]
medians = {r["command"]: statistics.median(r["times"]) for r in results}
lines = [f"Under Wine: {links} links, {size / 1e6:.1f} MB of input; median of {runs} runs; byte search {search}", "",
         "| program | median s | MB/s |", "|---|---:|---:|"]
for name, median in medians.items():
    rate = "" if "Wine's start" in name else f"{size / 1e6 / median:.0f}"
    lines.append(f"| {name} | {median:.3f} | {rate} |")
text = "\n".join(lines) + "\n"
print(text, end="")
open(table, "w").write(text)
PYTHON
