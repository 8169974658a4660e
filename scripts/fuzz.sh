#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each, starting from
# the seed corpus in fuzz/corpus/<target> when there is one.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1; seconds=${2:-20}
[[ -f "$build/fuzzers.txt" ]] || exit 0
while read -r name path; do
  [[ -z "$name" ]] && continue
  work=$(mktemp -d)
  seeds=()
  [[ -d "$here/fuzz/corpus/$name" ]] && seeds=("$here/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 "$path" -max_total_time="$seconds" -print_final_stats=0 \
    -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1 || {
      tail -n 60 "$work/log"; echo "fuzz: $name FAILED"; exit 1; }
  rm -rf "$work"
done < "$build/fuzzers.txt"
