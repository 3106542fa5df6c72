#!/usr/bin/env bash
# Converts generated link lists of growing size with `quorvane-convert
# --quiet` and prints how time and peak memory grow: the time should grow
# with the input, the memory not at all, since the converter streams.
#
#   bench/scaling.sh [--sizes "10000 100000 1000000 10000000"] [--runs R]
#                    [--output-dir DIR] [--work-dir DIR | --tmpfs]
#
#   --sizes LIST      link counts to convert (default 10 thousand to 10 million)
#   --runs R          timed runs per size, after one warm-up (default 5)
#   --output-dir DIR  where scaling.md goes (default bench/results)
#   --work-dir DIR    where each list and links.db are made, one size at a
#                     time, and removed again (default build/bench-work, on the
#                     disk file system where users keep links.db); 10 million
#                     links take about 2.2 GB of input and 2.9 GB of links.db,
#                     and a size that does not fit is skipped
#   --tmpfs           work in /dev/shm instead
#
# Seconds are hyperfine's median; peak memory is the largest resident set
# that /usr/bin/time -v reports for one more run.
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
input=$work/links.html
db=$work/links.db

# Bytes of list and of links.db per link, with room to spare.
bytes_per_link=$((230 + 300))

lines=(
    "| links | MB | seconds | MB/s | s per million links | peak RSS MiB |"
    "|---:|---:|---:|---:|---:|---:|"
)
for links in $sizes; do
    available=$(df --output=avail -B1 "$work" | tail -1)
    if [ $((links * bytes_per_link)) -gt "$available" ]; then
        echo "scaling: $links links skipped: $available bytes free in $work_parent" >&2
        continue
    fi
    "$bin/bench/GenerateLinkList" --links "$links" --seed 1 "$input"
    input_bytes=$(stat -c %s "$input")
    echo "scaling: $links links, $input_bytes bytes" >&2

    hyperfine --warmup 1 --runs "$runs" --prepare "rm -f $db" --export-json "$work/times.json" \
        --command-name "$links links" "$convert --quiet --start 41 --db $db $input" >&2
    seconds=$(python3 -c 'import json, statistics, sys; print(statistics.median(json.load(open(sys.argv[1]))["results"][0]["times"]))' "$work/times.json")

    rm -f "$db"
    /usr/bin/time -v "$convert" --quiet --start 41 --db "$db" "$input" 2>"$work/time.txt"
    peak_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")

    lines+=("$(awk -v links="$links" -v bytes="$input_bytes" -v seconds="$seconds" -v kib="$peak_kib" 'BEGIN {
        printf "| %d | %.1f | %.3f | %.0f | %.3f | %.1f |", links, bytes / 1e6, seconds, bytes / 1e6 / seconds,
            seconds * 1e6 / links, kib / 1024 }')")
    rm -f "$input" "$db"
done

{
    echo "quorvane-convert --quiet; median of $runs runs after one warm-up; $(nproc) cores ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1)), Linux $(uname -r)"
    echo
    printf '%s\n' "${lines[@]}"
} | tee "$output_dir/scaling.md"
