#!/usr/bin/env bash
# Runs every benchmark of a build; extra arguments go to Google Benchmark.
set -euo pipefail
build=$1; shift
[[ -f "$build/benchmarks.txt" ]] || exit 0
while read -r name path; do
  [[ -z "$name" ]] && continue
  echo "bench: $name"
  "$path" "$@"
done < "$build/benchmarks.txt"
