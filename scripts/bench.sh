#!/usr/bin/env bash
# Runs every benchmark of a build; extra arguments go to Google Benchmark.
# Each benchmark gets a fresh registry, data and runtime folder below the build,
# so settings and board configurations saved by earlier programs of the user
# (a board's default configuration, say) never change what is measured. Each
# runs under a time limit (VORN_BENCH_TIMEOUT seconds, 300 by default); the run
# fails, after every benchmark has run, when one failed or reached its limit,
# and names them.
set -euo pipefail
build=$1; shift
limit=${VORN_BENCH_TIMEOUT:-300}
[[ -f "$build/benchmarks.txt" ]] || exit 0
failed=()
while read -r name path; do
  [[ -z "$name" ]] && continue
  echo "bench: $name"
  root=$build/benchroot/$name
  rm -rf "$root"
  mkdir -p "$root"
  status=0 started=$SECONDS
  VORN_REGISTRY_FILE=$root/registry.dat VORN_DATA_DIR=$root/data VORN_RUNTIME_DIR=$root/run \
    timeout -k 10 "$limit" "$path" "$@" </dev/null || status=$?
  if ((status == 124 || (status == 137 && SECONDS - started >= limit))); then
    echo "bench: $name TIMEOUT (${limit}s)"; failed+=("$name (timeout)")
  elif ((status != 0)); then
    echo "bench: $name FAILED (exit status $status)"; failed+=("$name")
  fi
done < "$build/benchmarks.txt"
if ((${#failed[@]})); then
  echo "bench: failed: ${failed[*]}"
  exit 1
fi
