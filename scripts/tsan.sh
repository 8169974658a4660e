#!/usr/bin/env bash
# Runs every case of the ThreadSanitizer build's "tsan" tests, each in a
# process and a registry, data and runtime folder of its own and with its
# test's environment (as ctest runs them), several at once; the cases of the
# tests that name one resource lock run one after the other, in one chain
# started before the other cases. Every case runs under a time
# limit (VORN_TSAN_TIMEOUT seconds, 240 by default): a case that reaches it,
# or that ends by a signal (a crash, a kill by hand), fails at once by name.
# A case that fails otherwise is tried up to 3 times and a data race report
# fails at once; cases that needed a second try are listed at the end and in
# <build>/tsan-retried.txt (each failed try's log kept beside the case's log as
# log.<try>), the failed ones in <build>/tsan-failed.txt.
# Usage: tsan.sh <tsan build> [jobs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1; jobs=${2:-$(nproc)}
limit=${VORN_TSAN_TIMEOUT:-240}
root=$build/testroot
retried=$build/tsan-retried.txt
failed=$build/tsan-failed.txt
rm -rf "$root"; mkdir -p "$root/locks"; : >"$retried"; : >"$failed"

run_case() {  # <test name> <binary> <case> <lock> [VAR=value ...]
  local name=$1 path=$2 case=$3 lock=$4; shift 4
  # As under ctest: only the cases of the simulated network's lock may serve its camera.
  local network=VORN_SIM_GIGE_CAMERA=off
  [[ $lock == gige_sim_network ]] && network=VORN_SIM_GIGE_CAMERA=on
  local dir=$root/$name/${case//\//_}
  mkdir -p "$dir"
  for attempt in 1 2 3; do
    rm -rf "$dir/run" "$dir/data" "$dir/registry.dat"
    local status=0 started=$SECONDS
    timeout -k 10 "$limit" env "$network" "$@" VORN_REGISTRY_FILE="$dir/registry.dat" \
      VORN_RUNTIME_DIR="$dir/run" VORN_DATA_DIR="$dir/data" XDG_CONFIG_HOME="$dir/config" \
      VORN_SOURCE_DIR="$here" VORN_BINARY_DIR="$build" VORN_DEVICE_HOST=none QT_QPA_PLATFORM=offscreen \
      VORN_SHUTDOWN_COMMAND=true TSAN_OPTIONS="halt_on_error=1 suppressions=$here/scripts/tsan.supp" \
      "$path" --gtest_filter="$case" --gtest_brief=1 >"$dir/log" 2>&1 || status=$?
    if ((status == 0)); then
      ((attempt > 1)) && echo "$case (attempt $attempt; the failed tries' logs: $dir/log.<try>)" >>"$retried"
      return 0
    fi
    # The next try writes the log anew: the failed one is kept to be read.
    cp "$dir/log" "$dir/log.$attempt"
    echo "exit status $status after $((SECONDS - started)) s" >>"$dir/log.$attempt"
    local verdict=
    if ((status == 124 || (status == 137 && SECONDS - started >= limit))); then
      verdict="TIMEOUT (${limit}s)"
    elif ((status > 128)); then
      verdict="ENDED BY SIGNAL $((status - 128))"
    elif ((attempt == 3)) || grep -q 'ThreadSanitizer' "$dir/log"; then
      verdict=FAILED
    fi
    if [[ -n "$verdict" ]]; then
      cat "$dir/log"
      echo "tsan: $case $verdict"
      echo "$case $verdict" >>"$failed"
      return 1
    fi
  done
}

# A line of the run: a case, or "chain <lock>" for the cases under a lock.
run_line() {
  if [[ "$1" == chain ]]; then
    local status=0 line
    while read -r line; do
      # shellcheck disable=SC2086 # the line's fields are the arguments
      run_case $line || status=1
    done <"$root/locks/$2"
    return "$status"
  fi
  run_case "$@"
}
export -f run_case run_line
export here build root retried failed limit

while read -r name path lock env; do
  [[ -z "$name" ]] && continue
  "$path" --gtest_list_tests --gtest_filter="${VORN_TSAN_FILTER:-*}" |
    awk -v n="$name" -v p="$path" -v l="$lock" -v e="$env" '/^[^ ]/ {suite=$1} /^  / {print n, p, suite $1, l, e}'
done <"$build/tsan_tests.txt" >"$build/tsan-cases.txt"
# (No line ends in a blank: xargs would join the next one to it.)
while read -r name path case lock env; do
  line="$name $path $case $lock${env:+ $env}"
  if [[ "$lock" == - ]]; then
    echo "$line" >>"$root/free"
  else
    [[ -f "$root/locks/$lock" ]] || echo "chain $lock" >>"$root/chains"
    echo "$line" >>"$root/locks/$lock"
  fi
done <"$build/tsan-cases.txt"
echo "tsan: $(wc -l <"$build/tsan-cases.txt") cases, $jobs at once, ${limit}s each at most"
status=0
cat "$root/chains" "$root/free" 2>/dev/null | xargs -P "$jobs" -L 1 bash -c 'run_line "$@"' _ || status=$?
if [[ -s "$retried" ]]; then
  echo "tsan: cases that passed only on a retry:"; sed 's/^/  /' "$retried"
fi
if [[ -s "$failed" ]]; then
  echo "tsan: failed cases:"; sed 's/^/  /' "$failed"
fi
exit "$status"
