#!/usr/bin/env bash
# Times the site import (quorvane-convert --site) into a generated LINKS
# directory: a list of as many new links as the directory holds records,
# beside a plain run (--start next) appending the same list to the same
# links.db; and the cron case, a small list into the same directory, beside
# reading the directory's links.db once. Every run starts from the
# directory as generated: links.db is cut back to its size and linksid.txt
# written again, before the run and at once after it.
#
#   bench/site.sh [--links N] [--cron-links N] [--large-directory N] [--runs R]
#                 [--output-dir DIR] [--work-dir DIR | --tmpfs] [--build-dir DIR]
#                 [--jobs N] [--before DIR]
#
#   --links N            records of the directory and links of the list
#                        (default 1000000)
#   --cron-links N       links of the cron case's list (default 10000)
#   --large-directory N  the cron case once more into a directory of N records
#                        (10000000: 1.2 GB), to show how memory grows with it;
#                        not run when not given
#   --runs R             rounds of timed runs, after one warm-up (default 15)
#   --output-dir DIR     where site.md and site.json go (default bench/results)
#   --work-dir DIR       where the directory and the lists are made and removed
#                        again (default build/bench-work, on the disk)
#   --tmpfs              work in /dev/shm instead
#   --build-dir DIR      build the "bench" preset there (default build/bench)
#   --jobs N             run quorvane-convert with --jobs N, where it has it
#   --before DIR         a "bench" build of an earlier commit: its converter
#                        runs in every group too
#
# The directory's records and the lists are ASCII, one category, no
# links.def, so that the import's own work shows. Runs go through
# bench/paired_runs.py as bench/compare.sh's do; prints the medians, user and
# system seconds, peak memory and ratios, and the targets beside them.
set -euo pipefail

script=site
links=1000000
cron_links=10000
large_directory=
runs=15
script_option() {
    case $1 in
    --links) links=$2 ;;
    --cron-links) cron_links=$2 ;;
    --large-directory) large_directory=$2 ;;
    *) return 1 ;;
    esac
}
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

parse_arguments "$@"
build_bench_preset
make_work_dir
convert=$bin/cli/quorvane-convert
jobs_option=$(jobs_words "$convert")
before_jobs_option=
[ -n "$before_dir" ] && before_jobs_option=$(jobs_words "$before_dir/cli/quorvane-convert")

# make_directory FOLDER RECORDS: a data folder of RECORDS old records.
make_directory() {
    mkdir -p "$1"
    perl -e 'for my $i (1 .. $ARGV[0]) { print "$i|Old title $i|http://old$i.example.com/path/|1-Jan-2026|Arts||An old description of link $i||Kim|kim\@example.com|0|No|No|0|0|Yes||No\n" }' \
        "$2" >"$1/links.db"
    printf '1|Arts|\n' >"$1/categories.db"
    : >"$1/validate.db"
    printf '%s' "$2" >"$1/linksid.txt"
}
# make_list FILE LINKS HOST: a list of new links, none of them in a directory.
make_list() {
    perl -e 'for my $i (1 .. $ARGV[0]) { print "<a href=http://$ARGV[1]$i.example.org/some/path/><b>New title $i</b></a>\nA description of the new link number $i.<br>\n" }' \
        "$2" "$3" >"$1"
}
# The shell words that put FOLDER back as made, its files last changed an
# hour before: the import waits for the directory's scripts where links.db or
# the id file changed a moment before it, as the reset alone would make them.
reset_words() {
    local changed
    changed=$(date -d '1 hour ago' +@%s)
    echo "truncate -s $(stat -c %s "$1/links.db") $1/links.db && printf $2 >$1/linksid.txt" \
        "&& touch -d $changed $1/links.db $1/linksid.txt"
}

data=$work/data
make_directory "$data" "$links"
make_list "$work/list.html" "$links" new
make_list "$work/cron.html" "$cron_links" cron
reset=$(reset_words "$data" "$links")

# add_import GROUP ID NAME FOLDER RESET LIST: the import of LIST into FOLDER,
# this build's and the build before's.
add_import() {
    add_run "$1" "$2" "$3" "$5" "$convert $jobs_option --quiet --site $4 -d 22-Dec-2026 -c Arts $6" "$5"
    [ -z "$before_dir" ] || add_run "$1" "$2-before" "$3 (the build before)" "$5" \
        "$before_dir/cli/quorvane-convert $before_jobs_option --quiet --site $4 -d 22-Dec-2026 -c Arts $6" "$5"
}

# What a run appends: the list's links as records, about 1.2 times the list.
warm_mib=$(($(stat -c %s "$work/list.html") * 6 / 5 / 1048576 + 1))
add_run million plain-next "plain run: --start next, $links links onto $links records" "$reset" \
    "$convert $jobs_option --quiet --start next --db $data/links.db $work/list.html" "$reset"
add_import million site-million "site import of $links links into $links records" "$data" "$reset" "$work/list.html"
add_run cron read-directory "cat links.db >/dev/null (reading it once)" "" "cat $data/links.db >/dev/null" ""
add_import cron site-cron "site import of $cron_links links into $links records" "$data" "$reset" "$work/cron.html"
time_runs site script=site "links=$links" "directory_records=$links" "cron_links=$cron_links"

if [ -n "$large_directory" ]; then
    rm -rf "$data" # room on the disk
    large=$work/large
    make_directory "$large" "$large_directory"
    reset=$(reset_words "$large" "$large_directory")
    add_run cron-large read-large-directory "cat links.db >/dev/null (reading it once)" "" \
        "cat $large/links.db >/dev/null" ""
    add_import cron-large site-cron-large "site import of $cron_links links into $large_directory records" \
        "$large" "$reset" "$work/cron.html"
    time_runs site --append script=site "links=$links" "directory_records=$large_directory" \
        "cron_links=$cron_links"
fi

python3 "$root/bench/results_table.py" "$output_dir/site.json" --markdown "$output_dir/site.md"
