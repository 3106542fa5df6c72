#!/usr/bin/env bash
# Times quorvane-convert against what a user would reach for instead, on one
# generated link list: the copy through a 1 MiB buffer (dd, the floor of any
# program that reads and writes the bytes), cat, a classic C converter (fgets
# into 255 bytes, fprintf), awk, perl and Python; then its other modes and
# quorvane-export, each beside the floor of its own bytes. Every converter
# must first write a links.db byte for byte the same as quorvane-convert's,
# or the script stops.
#
#   bench/compare.sh [--links N] [--runs R] [--output-dir DIR]
#                    [--work-dir DIR | --tmpfs] [--build-dir DIR] [--jobs N]
#                    [--before DIR] [--window-bench PROGRAM]
#
#   --links N         links in the generated list (default 1000000)
#   --runs R          rounds of timed runs, after one warm-up (default 15)
#   --output-dir DIR  where compare.md, compare.json and compare.png go
#                     (default bench/results)
#   --work-dir DIR    where the list and the links.db files are made and
#                     removed again (default build/bench-work, on the disk
#                     file system where users keep links.db)
#   --tmpfs           work in /dev/shm instead
#   --build-dir DIR   build the "bench" preset there (default build/bench)
#   --jobs N          run quorvane-convert with --jobs N, where it has it
#                     (without: as many workers as it chooses)
#   --before DIR      a "bench" build of an earlier commit: its programs run
#                     in every group of quorvane's, beside this build's
#   --window-bench P  the window's benchmark, run after the others as
#                     `P LINKS DIRECTORY` on the offscreen platform, its
#                     report added to the table; skipped when not given or
#                     not executable
#
# Runs go in groups through bench/paired_runs.py: each group's yardstick (the
# copy, the read, ...) and its contenders run in turn, round by round, every
# run writing a fresh file that is removed at once, and each ratio is taken
# round by round. Prints the medians with their user and system seconds and
# peak memory, the ratios, and the targets beside them (bench/results_table.py),
# and draws the conversion's chart. Needs gnuplot, perl and python3
# (scripts/install-deps.sh installs them).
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

convert=$bin/cli/quorvane-convert
export_program=$bin/cli/quorvane-export
jobs_option=$(jobs_words "$convert")
input=$work/links.html
"$bin/bench/GenerateLinkList" --links "$links" --seed 1 "$input"
input_bytes=$(stat -c %s "$input")
echo "compare: $links links, $input_bytes bytes of input in $work" >&2

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3 # a version manager's shim would add its own start-up
awk_name=$(basename "$(readlink -f "$(command -v awk)")")

# The same bytes first: a contender that writes anything else is no contender.
reference=$work/reference.db
reference_log=$work/reference.log
# shellcheck disable=SC2086 # $jobs_option: "--jobs N" or nothing
"$convert" $jobs_option --start $start --db "$reference" "$input" >"$reference_log" 2>/dev/null
records=$(wc -l <"$reference")
if [ "$records" -ne "$links" ]; then
    echo "compare: quorvane-convert wrote $records records for $links links" >&2
    exit 1
fi
same_as_reference() { # name, the links.db it wrote
    if ! cmp -s "$reference" "$2"; then
        echo "compare: FAILED: $1 wrote a links.db that differs from quorvane-convert's:" >&2
        cmp "$reference" "$2" >&2 || true
        local line
        line=$(cmp "$reference" "$2" 2>/dev/null | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
        if [ -n "$line" ]; then
            echo "  quorvane-convert: $(sed -n "${line}p" "$reference" | head -c 300)" >&2
            echo "  $1: $(sed -n "${line}p" "$2" | head -c 300)" >&2
        fi
        exit 1
    fi
    echo "compare: same links.db: $1" >&2
}
check_converter() { # name, command writing $out/check.db
    rm -f "$out"/*
    if ! sh -c "$2" >/dev/null 2>"$work/stderr"; then
        echo "compare: FAILED: $1 did not run: $(head -c 500 "$work/stderr")" >&2
        exit 1
    fi
    same_as_reference "$1" "$out/check.db"
}
check_converter "quorvane-convert --quiet" "$convert $jobs_option --quiet --start $start --db $out/check.db $input"
check_converter "classic C" "$bin/bench/classic-convert $start $input $out/check.db"
check_converter "awk" "LC_ALL=C awk -v start=$start -v db=$out/check.db -f $root/bench/contenders/convert.awk $input"
check_converter "perl" "perl $root/bench/contenders/convert.pl $start $input $out/check.db"
check_converter "python3" "$python $root/bench/contenders/convert.py $start $input $out/check.db"
# Any number of workers writes what one does, the log included.
if takes_jobs "$convert"; then
    for workers in 1 2 "$(nproc)"; do
        rm -f "$out"/*
        "$convert" --jobs "$workers" --start $start --db "$out/check.db" "$input" >"$out/check.log" 2>/dev/null
        same_as_reference "quorvane-convert --jobs $workers" "$out/check.db"
        if ! cmp -s "$reference_log" "$out/check.log"; then
            echo "compare: FAILED: quorvane-convert --jobs $workers printed another log" >&2
            exit 1
        fi
    done
fi
rm -f "$out"/*

# The other modes' files: a links.db of the same records that --start next
# appends to (cut back to its size after every run), the bookmark file in
# Chrome's form with icons, half the list's size, and a directory of the same
# records, dated over years and in two dozen categories, for the export.
held=$work/held.db
cp "$reference" "$held"
held_bytes=$(stat -c %s "$held")
bookmarks=$work/bookmarks.html
"$python" "$root/bench/generate_bookmarks.py" --megabytes $(((input_bytes / 2000000) + 1)) "$bookmarks"
directory=$work/directory
"$python" "$root/bench/generate_directory.py" "$reference" "$directory"

copy_floor="dd bs=1M (the copy floor)"
copy_command="dd if=$input of=$out/copy.out bs=1M status=none"
# add_contender GROUP ID NAME OUTPUT COMMAND: a group of the copy and one contender.
add_contender() {
    add_writing_run "$1" copy "$copy_floor" "$out/copy.out" "$copy_command"
    add_writing_run "$1" "$2" "$3" "$4" "$5"
}
# add_before GROUP ID NAME PROGRAM PREPARE COMMAND CLEANUP: the run of
# the build before, where --before gives one, COMMAND naming its PROGRAM
# (quorvane-convert or quorvane-export) as PROGRAM.
add_before() {
    [ -n "$before_dir" ] || return 0
    local program=$before_dir/cli/$4 words=
    [ "$4" = quorvane-convert ] && words=$(jobs_words "$program")
    add_run "$1" "$2-before" "$3 (the build before)" "$5" "${6/PROGRAM/$program${words:+ $words}}" "$7"
}

quiet="$convert $jobs_option --quiet --start $start"
add_writing_run conversion copy "$copy_floor" "$out/copy.out" "$copy_command"
add_writing_run conversion convert-quiet "quorvane-convert --quiet" "$out/quiet.db" "$quiet --db $out/quiet.db $input"
add_writing_run conversion classic "classic C (fgets, fprintf)" "$out/classic.db" \
    "$bin/bench/classic-convert $start $input $out/classic.db"
# What moving the conversion's own bytes costs: the list read and as many
# bytes as links.db holds written, with nothing worked out between.
reference_mib=$(($(stat -c %s "$reference") / 1048576))
add_writing_run conversion bytes-moved "read of the list, links.db's bytes written (its floor)" "$out/moved.out" \
    "cat $input >/dev/null && exec dd if=/dev/zero of=$out/moved.out bs=1M count=$reference_mib status=none"
if takes_jobs "$convert" && [ "$jobs" != 1 ]; then
    add_writing_run conversion convert-quiet-one-worker "quorvane-convert --quiet --jobs 1" "$out/one.db" \
        "$convert --jobs 1 --quiet --start $start --db $out/one.db $input"
fi
add_before conversion convert-quiet "quorvane-convert --quiet" quorvane-convert "rm -f $out/before.db" \
    "PROGRAM --quiet --start $start --db $out/before.db $input" "rm -f $out/before.db"

add_contender log convert-log "quorvane-convert, log to /dev/null" "$out/log.db" \
    "$convert $jobs_option --start $start --db $out/log.db $input >/dev/null"
add_before log convert-log "quorvane-convert, log to /dev/null" quorvane-convert "rm -f $out/before.db" \
    "PROGRAM --start $start --db $out/before.db $input >/dev/null" "rm -f $out/before.db"
# cat copies inside the kernel (copy_file_range); dd shows what moving the
# same bytes through a program's own buffer costs.
add_contender cat cat "cat" "$out/cat.out" "cat $input >$out/cat.out"
add_contender dd-64k dd-64k "dd bs=64K" "$out/dd.out" "dd if=$input of=$out/dd.out bs=64K status=none"
add_contender awk awk "awk ($awk_name)" "$out/awk.db" \
    "LC_ALL=C awk -v start=$start -v db=$out/awk.db -f $root/bench/contenders/convert.awk $input"
add_contender perl perl "perl" "$out/perl.db" "perl $root/bench/contenders/convert.pl $start $input $out/perl.db"
add_contender python python "python3" "$out/python.db" \
    "$python $root/bench/contenders/convert.py $start $input $out/python.db"

add_run check read-list "cat >/dev/null (the read floor)" "" "cat $input >/dev/null" ""
add_run check check "quorvane-convert --check" "" "$convert $jobs_option --check $input" ""
add_before check check "quorvane-convert --check" quorvane-convert "" "PROGRAM --check $input" ""

cut_back="truncate -s $held_bytes $held"
add_run next copy-list-and-db "copy of the list and read of links.db" "rm -f $out/copy.out" \
    "cat $held >/dev/null && exec dd if=$input of=$out/copy.out bs=1M status=none" "rm -f $out/copy.out"
add_run next next "quorvane-convert --start next onto $links records" "$cut_back" \
    "$convert $jobs_option --quiet --start next --db $held $input" "$cut_back"
add_before next next "quorvane-convert --start next onto $links records" quorvane-convert "$cut_back" \
    "PROGRAM --quiet --start next --db $held $input" "$cut_back"

add_writing_run bookmarks copy-bookmarks "dd bs=1M of the bookmark file" "$out/bookmarks.out" \
    "dd if=$bookmarks of=$out/bookmarks.out bs=1M status=none"
add_writing_run bookmarks bookmarks "quorvane-convert of a bookmark file" "$out/bookmarks.db" \
    "$convert $jobs_option --quiet -n 0 --db $out/bookmarks.db $bookmarks"
add_before bookmarks bookmarks "quorvane-convert of a bookmark file" quorvane-convert "rm -f $out/before.db" \
    "PROGRAM --quiet -n 0 --db $out/before.db $bookmarks" "rm -f $out/before.db"

add_writing_run export copy-links-db "dd bs=1M of links.db" "$out/links-db.out" \
    "dd if=$directory/links.db of=$out/links-db.out bs=1M status=none"
add_writing_run export export "quorvane-export of $links dated records" "$out/export.html" \
    "$export_program --site $directory -o $out/export.html"
add_before export export "quorvane-export of $links dated records" quorvane-export "rm -f $out/before.html" \
    "PROGRAM --site $directory -o $out/before.html" "rm -f $out/before.html"

# The largest output, the export's, is 1.35 times the list.
warm_mib=$((input_bytes * 3 / 2 / 1048576 + 1))
search=$("$convert" --version | sed -n 's/^byte search: //p')
time_runs compare script=compare "links=$links" "input_bytes=$input_bytes" "byte_search=$search" \
    "bookmark_bytes=$(stat -c %s "$bookmarks")" "directory_bytes=$(stat -c %s "$directory/links.db")"
"$python" "$root/bench/results_table.py" "$output_dir/compare.json" --markdown "$output_dir/compare.md" \
    --chart-data "$work/chart.tsv"

if [ -n "$window_bench" ] && [ -x "$window_bench" ]; then
    mkdir -p "$work/window"
    report=$(QT_QPA_PLATFORM=offscreen "$window_bench" "$links" "$work/window")
    printf '\nThe window, %s\n' "$report" | tee -a "$output_dir/compare.md"
else
    echo "compare: no window benchmark given, skipped" >&2
fi

megabytes=$(awk "BEGIN { printf \"%.1f\", $input_bytes / 1e6 }")
gnuplot -e "data='$work/chart.tsv'; output='$output_dir/compare.png'; heading='$links links, $megabytes MB: median of $runs rounds'" \
    "$root/bench/compare.gp"
echo "compare: table in $output_dir/compare.md, chart in $output_dir/compare.png" >&2
