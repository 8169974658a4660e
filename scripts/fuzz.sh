#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each, starting from
# the seed corpus in fuzz/corpus/<target> when there is one. Targets run
# FUZZ_JOBS at a time (2 by default), each in a work folder of its own and
# under a time limit (VORN_FUZZ_TIMEOUT seconds, by default its fuzzing time
# and 120 more); the run fails when any target finds a fault or reaches its
# limit (reported by name), after every target has run. Every run starts from
# the same seed (VORN_FUZZ_SEED, 1 by default) and tries at most VORN_FUZZ_RUNS
# inputs (200000): the inputs a run tries are the same on every machine, a
# faster one only reaching more of them before its time is up, so a fault
# found once is found again and a run that passed here passes there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1; seconds=${2:-20}; jobs=${FUZZ_JOBS:-2}
limit=${VORN_FUZZ_TIMEOUT:-$((seconds + 120))}
[[ -f "$build/fuzzers.txt" ]] || exit 0
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

run_one() {
  local name=$1 path=$2 work
  work=$(mktemp -d)
  local seeds=()
  [[ -d "$here/fuzz/corpus/$name" ]] && seeds=("$here/fuzz/corpus/$name")
  local status=0 started=$SECONDS
  ASAN_OPTIONS=detect_leaks=1 timeout -k 10 "$limit" "$path" -max_total_time="$seconds" -seed="${VORN_FUZZ_SEED:-1}" \
    -runs="${VORN_FUZZ_RUNS:-200000}" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1 || status=$?
  if ((status == 0)); then
    local rate
    rate=$(grep -o 'exec/s: [0-9]*' "$work/log" | tail -n 1 | cut -d' ' -f2)
    echo "fuzz: $name ${seconds}s, ${rate:-?} executions/s"
    rm -rf "$work"
  else
    local verdict=FAILED
    ((status == 124 || (status == 137 && SECONDS - started >= limit))) && verdict="TIMEOUT (${limit}s)"
    { tail -n 60 "$work/log"; echo "fuzz: $name $verdict (artifacts in $work)"; } >"$results/$name.failed"
    cat "$results/$name.failed"
  fi
}

running=0
while read -r name path; do
  [[ -z "$name" ]] && continue
  run_one "$name" "$path" &
  if (( ++running >= jobs )); then wait -n || true; running=$((running - 1)); fi
done < "$build/fuzzers.txt"
wait
if compgen -G "$results/*.failed" >/dev/null; then
  echo "fuzz: failed: $(basename -s .failed "$results"/*.failed | tr '\n' ' ')"
  exit 1
fi
