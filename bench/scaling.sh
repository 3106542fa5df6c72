#!/usr/bin/env bash
# Converts generated link lists of growing size with `quorvane-convert
# --quiet`, each beside the copy of the same list, and prints how time and
# peak memory grow: the time should grow with the input, the memory not at
# all, since the converter streams.
#
#   bench/scaling.sh [--sizes "10000 100000 1000000 10000000"] [--runs R]
#                    [--output-dir DIR] [--work-dir DIR | --tmpfs]
#                    [--build-dir DIR] [--jobs N]
#
#   --sizes LIST      link counts to convert (default 10 thousand to 10 million)
#   --runs R          rounds of timed runs per size, after one warm-up (default 5)
#   --output-dir DIR  where scaling.md and scaling.json go (default bench/results)
#   --work-dir DIR    where each list and links.db are made, one size at a
#                     time, and removed again (default build/bench-work, on the
#                     disk file system where users keep links.db); 10 million
#                     links take about 2.2 GB of list, 2.9 GB of links.db and
#                     2.2 GB of copy, and a size that does not fit is skipped
#   --tmpfs           work in /dev/shm instead
#   --build-dir DIR   build the "bench" preset there (default build/bench)
#   --jobs N          run quorvane-convert with --jobs N, where it has it
#
# Runs go through bench/paired_runs.py as bench/compare.sh's do: the copy
# (dd bs=1M) and the conversion in turn, each writing a fresh file removed at
# once, the ratio taken round by round.
set -euo pipefail

script=scaling
sizes="10000 100000 1000000 10000000"
runs=5
script_option() {
    case $1 in
    --sizes) sizes=$2 ;;
    *) return 1 ;;
    esac
}
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

parse_arguments "$@"
build_bench_preset
convert=$bin/cli/quorvane-convert
make_work_dir
jobs_option=$(jobs_words "$convert")
input=$work/links.html
db=$work/links.db
copy=$work/copy.out

# Bytes of list, links.db and copy per link, with room to spare.
bytes_per_link=$((230 + 300 + 230))

rm -f "$output_dir/scaling.json"
for links in $sizes; do
    available=$(df --output=avail -B1 "$work" | tail -1)
    if [ $((links * bytes_per_link)) -gt "$available" ]; then
        echo "scaling: $links links skipped: $available bytes free in $work_parent" >&2
        continue
    fi
    "$bin/bench/GenerateLinkList" --links "$links" --seed 1 "$input"
    input_bytes=$(stat -c %s "$input")
    echo "scaling: $links links, $input_bytes bytes" >&2
    warm_mib=$((input_bytes * 3 / 2 / 1048576 + 1)) # links.db is 1.3 times the list
    add_writing_run "$links" copy "dd bs=1M of $links links" "$copy" "dd if=$input of=$copy bs=1M status=none"
    add_writing_run "$links" convert-scaling "quorvane-convert --quiet, $links links" "$db" \
        "$convert $jobs_option --quiet --start 41 --db $db $input"
    time_runs scaling --append script=scaling "links=$links" "input_bytes=$input_bytes"
    rm -f "$input"
done

python3 "$root/bench/results_table.py" "$output_dir/scaling.json" --markdown "$output_dir/scaling.md"
