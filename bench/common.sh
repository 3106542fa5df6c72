# shellcheck shell=bash
# What the benchmark scripts share, sourced by each: the options they all
# take, paths made absolute, the "bench" preset built, a work folder that goes
# away on exit, and the timed runs. Before sourcing, a script sets `script`
# (its name, as in its messages) and `runs`; it defines `script_option`, which
# takes its own options the way `parse_arguments` passes them (the option and
# its value) and returns 1 for an option it does not know.
#
# Every timed run goes through bench/paired_runs.py: a script lists its runs
# with `add_run`, in groups whose first run is the yardstick the others are
# measured against round by round, and `time_runs` runs them interleaved,
# each run's output a fresh file that its cleanup removes at once.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
output_dir=$root/bench/results
# A disk folder by default, where users keep links.db: on tmpfs the kernel's
# share of the writes does not show what it costs on a disk.
work_parent=$root/build/bench-work
build_dir=$root/build/bench
jobs=
before_dir=

# The script's header, from its synopsis to the paragraph after its options.
usage() {
    sed -n "/^#   bench\/$script.sh/,/^# [^ ]/p" "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
}

# Paths given relative to where the script was called from.
absolute() { case $1 in /* | "") echo "$1" ;; *) echo "$PWD/$1" ;; esac; }

parse_arguments() {
    while [ $# -gt 0 ]; do
        case $1 in
        --runs) runs=$2; shift 2 ;;
        --output-dir) output_dir=$2; shift 2 ;;
        --work-dir) work_parent=$2; shift 2 ;;
        --tmpfs) work_parent=/dev/shm; shift ;;
        --build-dir) build_dir=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --before) before_dir=$2; shift 2 ;;
        -h | --help) usage ;;
        *)
            if ! script_option "$@"; then
                echo "$script: unknown argument '$1'" >&2
                usage
            fi
            shift 2
            ;;
        esac
    done
    output_dir=$(absolute "$output_dir")
    work_parent=$(absolute "$work_parent")
    build_dir=$(absolute "$build_dir")
    before_dir=$(absolute "$before_dir")
}

# Builds the optimised programs, in $bin, and works from the repository.
build_bench_preset() {
    cd "$root" || exit
    echo "$script: building the bench preset in $build_dir" >&2
    if [ "$build_dir" = "$root/build/bench" ]; then
        cmake --preset bench >/dev/null
        cmake --build --preset bench >/dev/null
    else
        cmake --preset bench -B "$build_dir" >/dev/null
        cmake --build "$build_dir" >/dev/null
    fi
    bin=$build_dir
    if [ -n "$before_dir" ] && [ ! -x "$before_dir/cli/quorvane-convert" ]; then
        echo "$script: --before $before_dir holds no cli/quorvane-convert" >&2
        exit 2
    fi
}

# The words that give PROGRAM (a quorvane-convert) the number of workers of
# --jobs: none when --jobs was not given or where the program has no such
# option, which its --help shows.
jobs_words() {
    [ -n "$jobs" ] || return 0
    if "$1" --help 2>&1 | grep -q -- '--jobs'; then
        echo "--jobs $jobs"
    else
        echo "$script: $1 has no --jobs; it runs as it chooses" >&2
    fi
}

# Whether PROGRAM (a quorvane-convert) takes --jobs.
takes_jobs() { "$1" --help 2>&1 | grep -q -- '--jobs'; }

# Makes the output folder and $work, removed again on exit, and $spec, the
# list of timed runs.
make_work_dir() {
    mkdir -p "$output_dir"
    output_dir=$(cd "$output_dir" && pwd)
    mkdir -p "$work_parent"
    work=$(mktemp -d "$work_parent/quorvane-$script.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    file_system=$(stat -f -c %T "$work")
    spec=$work/runs.tsv
    : >"$spec"
    echo "$script: working in $work, on $file_system" >&2
}

# add_run GROUP ID NAME PREPARE COMMAND CLEANUP: one timed run of a group,
# the group's first the yardstick. PREPARE and CLEANUP run untimed before and
# after every run (either may be ""); COMMAND is started directly where it is
# one program with redirections, else through sh.
add_run() {
    [ $# -eq 6 ] || { echo "$script: add_run takes 6 fields, not $#" >&2; exit 1; }
    local field
    for field in "$@"; do
        case $field in *$'\t'* | *$'\n'*) echo "$script: a tab or line break in '$field'" >&2; exit 1 ;; esac
    done
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$spec"
}

# add_writing_run GROUP ID NAME OUTPUT COMMAND: a run that writes the file
# OUTPUT, absent before the run and removed at once after it.
add_writing_run() { add_run "$1" "$2" "$3" "rm -f $4" "$5" "rm -f $4"; }

# The commit measured: HEAD, with "+changes" where tracked files differ from it.
measured_commit() {
    local commit
    commit=$(git -C "$root" rev-parse --short=12 HEAD 2>/dev/null) || { echo unknown; return; }
    git -C "$root" diff --quiet HEAD -- 2>/dev/null || commit="$commit+changes"
    echo "$commit"
}

# The commit the build of --before was made from, as its source tree says.
before_commit() {
    local source
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$before_dir/CMakeCache.txt" 2>/dev/null)
    (cd "${source:-/nonexistent}" 2>/dev/null && root=$PWD measured_commit) || echo unknown
}

# time_runs NAME [--append] [KEY=VALUE...]: runs the runs added so far into
# $output_dir/NAME.json (with --append, added to it), then starts a new list.
# Before every run $warm_mib MiB (set by the script: about what a run writes)
# are written and removed again (paired_runs.py says why).
time_runs() {
    local name=$1 append=()
    shift
    if [ "${1:-}" = --append ]; then
        append=(--append)
        shift
    fi
    local context=(--context "commit=$(measured_commit)" --context "file_system=$file_system"
        --context "jobs=${jobs:-as the program chooses}")
    [ -z "$before_dir" ] || context+=(--context "before_commit=$(before_commit)")
    local item
    for item in "$@"; do context+=(--context "$item"); done
    python3 "$root/bench/paired_runs.py" --timer "$bin/bench/timed-run" --spec "$spec" --runs "$runs" \
        --warm-file "$work/warm.out" --warm-mib "${warm_mib:-0}" \
        --output "$output_dir/$name.json" "${append[@]}" "${context[@]}"
    : >"$spec"
}
