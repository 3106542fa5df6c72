#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a while
# from its seed corpus (copied, so the repository's corpus stays as it is).
# Prints executions and crashes per target; fails on any crash, leak or
# sanitizer report. The inputs that failed stay in build/fuzz/crashes/TARGET/,
# and their paths are printed, so that they can be replayed
# (build/fuzz/fuzz/fuzz_TARGET INPUT).
#   fuzz/run.sh [SECONDS [TARGET...]]   each target for SECONDS (default 60)
#   fuzz/run.sh --runs N [TARGET...]    each target for N executions
# TARGET is start_number, record_line, reader, fast_path, links_def, site_files, bookmarks, export_writer,
# placement, dates or pieces; all of them when none is named.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --runs ]; then
  limit="-runs=$2"
  shift 2
else
  limit="-max_total_time=${1:-60}"
  shift $(($# > 0 ? 1 : 0))
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(start_number record_line reader fast_path links_def site_files bookmarks
  export_writer placement dates pieces)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
printf '%-14s %12s %8s %8s %s\n' target executions seconds crashes result
for target in "${targets[@]}"; do
  cp -r "fuzz/corpus/$target" "$work/$target"
  log="$work/$target.log"
  # This run's failing inputs, moved to the kept ones once it is over.
  found_dir=$work/$target.crashes
  mkdir -p "$found_dir"
  result=ok
  started=$SECONDS
  (cd "$work" && "$OLDPWD/build/fuzz/fuzz/fuzz_$target" "$limit" -max_len=2048 \
      -print_final_stats=1 -artifact_prefix="$found_dir/" "$work/$target") >"$log" 2>&1 || { result=FAILED; status=1; }
  executions=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  kept=()
  for input in "$found_dir"/*; do
    [ -e "$input" ] || continue
    mkdir -p "build/fuzz/crashes/$target"
    mv -f "$input" "build/fuzz/crashes/$target/"
    kept+=("build/fuzz/crashes/$target/$(basename "$input")")
  done
  printf '%-14s %12s %8s %8s %s\n' "$target" "${executions:-?}" "$((SECONDS - started))" "${#kept[@]}" "$result"
  if [ "$result" != ok ]; then
    tail -n 30 "$log"
    for input in "${kept[@]}"; do echo "kept: $input"; done
  fi
done
exit $status
