#!/usr/bin/env bash
# Runs every benchmark of a build; extra arguments go to Google Benchmark.
# Each benchmark gets a fresh registry, data and runtime folder below the build,
# so settings and board configurations saved by earlier programs of the user
# (a board's default configuration, say) never change what is measured.
set -euo pipefail
build=$1; shift
[[ -f "$build/benchmarks.txt" ]] || exit 0
while read -r name path; do
  [[ -z "$name" ]] && continue
  echo "bench: $name"
  root=$build/benchroot/$name
  rm -rf "$root"
  mkdir -p "$root"
  VORN_REGISTRY_FILE=$root/registry.dat VORN_DATA_DIR=$root/data VORN_RUNTIME_DIR=$root/run \
    "$path" "$@"
done < "$build/benchmarks.txt"
