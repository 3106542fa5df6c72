# shellcheck shell=bash
# What bench/compare.sh and bench/scaling.sh share, sourced by both: the
# options they both take, paths made absolute, the "bench" preset built and a
# work folder that goes away on exit. Before sourcing, a script sets `script`
# (its name, as in its messages) and `runs`; it defines `script_option`, which
# takes its own options the way `parse_arguments` passes them (the option and
# its value) and returns 1 for an option it does not know.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
output_dir=$root/bench/results
# A disk folder by default, where users keep links.db: on tmpfs the kernel's
# share of the writes does not show what it costs on a disk.
work_parent=$root/build/bench-work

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
}

# Builds the optimised programs, in $bin, and works from the repository.
build_bench_preset() {
    cd "$root" || exit
    echo "$script: building the bench preset" >&2
    cmake --preset bench >/dev/null
    cmake --build --preset bench >/dev/null
    bin=$root/build/bench
}

# Makes the output folder and $work, removed again on exit.
make_work_dir() {
    mkdir -p "$output_dir"
    output_dir=$(cd "$output_dir" && pwd)
    mkdir -p "$work_parent"
    work=$(mktemp -d "$work_parent/quorvane-$script.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    file_system=$(stat -f -c %T "$work")
    echo "$script: working in $work, on $file_system" >&2
}
