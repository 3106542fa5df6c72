#!/usr/bin/env bash
# Times quorvane-convert against what a user would reach for instead, on one
# generated link list and in one run: the copy through a 1 MiB buffer (dd,
# the floor of any program that reads and writes the bytes), cat, a classic C
# converter (fgets into 255 bytes, fprintf), awk, perl and Python.
# Every converter must first write a links.db byte for byte the same as
# quorvane-convert's, or the script stops. Prints a table of medians, MB/s
# (10^6 bytes of input per second) and the ratios to the copy and to cat,
# with the byte search quorvane-convert runs (SSE2 or scalar), and draws it.
#
#   bench/compare.sh [--links N] [--runs R] [--output-dir DIR]
#                    [--work-dir DIR | --tmpfs] [--window-bench PROGRAM]
#
#   --links N         links in the generated list (default 1000000)
#   --runs R          timed runs of each contender, after one warm-up (default 15)
#   --output-dir DIR  where compare.md, compare.json and compare.png go
#                     (default bench/results)
#   --work-dir DIR    where the list and the links.db files are made and
#                     removed again (default build/bench-work, on the disk
#                     file system where users keep links.db)
#   --tmpfs           work in /dev/shm instead
#   --window-bench P  the window's benchmark, run after the others as
#                     `P LINKS DIRECTORY` on the offscreen platform, its
#                     report added to the table; skipped when not given or
#                     not executable
#
# Builds the optimised "bench" preset first; needs hyperfine, gnuplot,
# perl and python3 (scripts/install-deps.sh installs them).
set -euo pipefail

script=compare
links=1000000
runs=15
window_bench=${QUORVANE_WINDOW_BENCH:-}
start=41
script_option() {
    case $1 in
    --links) links=$2 ;;
    --window-bench) window_bench=$2 ;;
    *) return 1 ;;
    esac
}
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

parse_arguments "$@"
[ -n "$window_bench" ] && window_bench=$(absolute "$window_bench")
build_bench_preset
make_work_dir
out=$work/out
mkdir -p "$out"

input=$work/links.html
"$bin/bench/GenerateLinkList" --links "$links" --seed 1 "$input"
input_bytes=$(stat -c %s "$input")
echo "compare: $links links, $input_bytes bytes of input in $work" >&2

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3 # a version manager's shim would add its own start-up
awk_name=$(basename "$(readlink -f "$(command -v awk)")")

names=()
commands=()
prepares=()
floors=() # the name of the contender that is each one's floor, or ""
converters=() # the contenders that write a links.db, by index
add() { # name, command, whether it writes a links.db[, its floor[, what goes before each run]]
    names+=("$1")
    commands+=("$2")
    floors+=("${4:-}")
    prepares+=("${5:-rm -rf $out/*}")
    [ "$3" = writes ] && converters+=($((${#names[@]} - 1)))
    return 0
}
copy_floor="dd bs=1M (the copy floor)"
quiet_command="$bin/cli/quorvane-convert --quiet --start $start --db $out/quiet.db $input"
add "quorvane-convert --quiet" "$quiet_command" writes "$copy_floor"
add "quorvane-convert, log to /dev/null" "$bin/cli/quorvane-convert --start $start --db $out/log.db $input >/dev/null" writes "$copy_floor"
add "cat" "cat $input > $out/cat.out" copies
# cat copies inside the kernel (copy_file_range); dd shows what moving the
# same bytes through a program's own buffer costs: with 1 MiB, the floor of
# any program that reads and writes them.
add "$copy_floor" "dd if=$input of=$out/copy.out bs=1M status=none" copies
add "dd bs=64K (read and write)" "dd if=$input of=$out/dd.out bs=64K status=none" copies
add "classic C (fgets, fprintf)" "$bin/bench/classic-convert $start $input $out/classic.db" writes
add "awk ($awk_name)" "LC_ALL=C awk -v start=$start -v db=$out/awk.db -f $root/bench/contenders/convert.awk $input" writes
add "perl" "perl $root/bench/contenders/convert.pl $start $input $out/perl.db" writes
add "python3" "$python $root/bench/contenders/convert.py $start $input $out/python.db" writes

# The same bytes first: a contender that writes anything else is no contender.
reference=$work/reference.db
sh -c "$quiet_command" 2>/dev/null
mv "$out/quiet.db" "$reference"
records=$(wc -l <"$reference")
if [ "$records" -ne "$links" ]; then
    echo "compare: quorvane-convert wrote $records records for $links links" >&2
    exit 1
fi
for index in "${converters[@]}"; do
    rm -f "$out"/*
    if ! sh -c "${commands[$index]}" >/dev/null 2>"$work/stderr"; then
        echo "compare: FAILED: ${names[$index]} did not run: $(head -c 500 "$work/stderr")" >&2
        exit 1
    fi
    written=$(ls "$out"/*.db)
    if ! cmp -s "$reference" "$written"; then
        echo "compare: FAILED: ${names[$index]} wrote a links.db that differs from quorvane-convert's:" >&2
        cmp "$reference" "$written" >&2 || true
        line=$(cmp "$reference" "$written" 2>/dev/null | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
        if [ -n "$line" ]; then
            echo "  quorvane-convert: $(sed -n "${line}p" "$reference" | head -c 300)" >&2
            echo "  ${names[$index]}: $(sed -n "${line}p" "$written" | head -c 300)" >&2
        fi
        exit 1
    fi
    echo "compare: same links.db: ${names[$index]}" >&2
done
rm -f "$out"/*

# The other modes, each beside the floor of its own bytes. A links.db of
# the same million records, kept out of $out, is what --start next reads
# the end of, what the directory holds for the import of a second list,
# and what the export writes out; the bookmark file is Chrome's form with
# icons, half the list's size.
held=$work/held.db
cp "$reference" "$held"
second=$work/second.html
"$bin/bench/GenerateLinkList" --links "$links" --seed 2 "$second"
bookmarks=$work/bookmarks.html
"$python" "$root/bench/generate_bookmarks.py" --megabytes $(((input_bytes / 2000000) + 1)) "$bookmarks"
site=$out/site
site_prepare="rm -rf $out/*; mkdir -p $site; cp $held $site/links.db; printf '1|Arts|\\n' >$site/categories.db; : >$site/validate.db; printf $links >$site/linksid.txt"
add "quorvane-convert --check" "$bin/cli/quorvane-convert --check $input 2>/dev/null" reads "cat > /dev/null (the read floor)"
add "cat > /dev/null (the read floor)" "cat $input > /dev/null" reads
add "quorvane-convert --start next onto $links records" \
    "$bin/cli/quorvane-convert --quiet --start next --db $out/next.db $input" appends \
    "copy of the list and of links.db" "rm -f $out/*; cp $held $out/next.db"
add "copy of the list and of links.db" "sh -c 'cat $out/next.db >/dev/null; dd if=$input of=$out/copy.out bs=1M status=none'" copies \
    "" "rm -f $out/*; cp $held $out/next.db"
add "quorvane-convert --site: a second list into $links records" \
    "$bin/cli/quorvane-convert --quiet --site $site -d 22-Dec-2026 -c Arts --skip-duplicates $second 2>/dev/null" appends \
    "dd bs=1M of the second list" "$site_prepare"
add "dd bs=1M of the second list" "dd if=$second of=$out/second.out bs=1M status=none" copies "" "$site_prepare"
add "quorvane-convert of a bookmark file" "$bin/cli/quorvane-convert --quiet -n 0 --db $out/bookmarks.db $bookmarks" other \
    "dd bs=1M of the bookmark file"
add "dd bs=1M of the bookmark file" "dd if=$bookmarks of=$out/bookmarks.out bs=1M status=none" copies
add "quorvane-export of $links records" "$bin/cli/quorvane-export --db $held --encoding cp949 --output-encoding cp949 -o $out/export.html 2>/dev/null" other \
    "dd bs=1M of links.db"
add "dd bs=1M of links.db" "dd if=$held of=$out/held.out bs=1M status=none" copies

hyperfine_arguments=(--warmup 1 --runs "$runs" --export-json "$output_dir/compare.json")
: >"$work/floors.tsv"
for index in "${!names[@]}"; do
    hyperfine_arguments+=(--prepare "${prepares[$index]}")
    printf '%s\t%s\n' "${names[$index]}" "${floors[$index]}" >>"$work/floors.tsv"
done
for index in "${!names[@]}"; do
    hyperfine_arguments+=(--command-name "${names[$index]}" "${commands[$index]}")
done
hyperfine "${hyperfine_arguments[@]}" >&2

search=$("$bin/cli/quorvane-convert" --version | sed -n 's/^byte search: //p')
machine="$(nproc) cores ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1)), Linux $(uname -r), byte search $search, files on $file_system"
"$python" "$root/bench/results_table.py" "$output_dir/compare.json" --input-bytes "$input_bytes" --links "$links" \
    --runs "$runs" --machine "$machine" --floors "$work/floors.tsv" --table "$output_dir/compare.md" \
    --chart-data "$work/chart.tsv"

if [ -n "$window_bench" ] && [ -x "$window_bench" ]; then
    mkdir -p "$work/window"
    report=$(QT_QPA_PLATFORM=offscreen "$window_bench" "$links" "$work/window")
    printf '\nThe window, %s\n' "$report" | tee -a "$output_dir/compare.md"
else
    echo "compare: no window benchmark given, skipped" >&2
fi

megabytes=$(awk "BEGIN { printf \"%.1f\", $input_bytes / 1e6 }")
gnuplot -e "data='$work/chart.tsv'; output='$output_dir/compare.png'; heading='$links links, $megabytes MB of input: median of $runs runs'" \
    "$root/bench/compare.gp"
echo "compare: table in $output_dir/compare.md, chart in $output_dir/compare.png" >&2
