#!/usr/bin/env bash
# Runs every case of the ThreadSanitizer build's "tsan" tests, each in a
# process and a registry, data and runtime folder of its own (as ctest runs
# them), several at once. A case is tried up to 3 times: the sanitizer slows
# the threads down a lot, so a case with a real-time wait may miss it once; a
# data race report fails at once. Cases that needed a second try are listed at
# the end and in <build>/tsan-retried.txt.
# Usage: tsan.sh <tsan build> [jobs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1; jobs=${2:-$(nproc)}
root=$build/testroot
retried=$build/tsan-retried.txt
rm -rf "$root"; mkdir -p "$root"; : >"$retried"

run_case() {  # <test name> <binary> <case>
  local name=$1 path=$2 case=$3
  local dir=$root/$name/${case//\//_}
  mkdir -p "$dir"
  for attempt in 1 2 3; do
    rm -rf "$dir/run" "$dir/data" "$dir/registry.dat"
    if VORN_REGISTRY_FILE=$dir/registry.dat VORN_RUNTIME_DIR=$dir/run VORN_DATA_DIR=$dir/data \
      XDG_CONFIG_HOME=$dir/config VORN_SOURCE_DIR=$here VORN_BINARY_DIR=$build VORN_DEVICE_HOST=none \
      TSAN_OPTIONS="halt_on_error=1 suppressions=$here/scripts/tsan.supp" \
      "$path" --gtest_filter="$case" --gtest_brief=1 >"$dir/log" 2>&1; then
      ((attempt > 1)) && echo "$case (attempt $attempt)" >>"$retried"
      return 0
    fi
    if ((attempt == 3)) || grep -q 'ThreadSanitizer' "$dir/log"; then
      cat "$dir/log"; echo "tsan: $case FAILED"; return 1
    fi
  done
}
export -f run_case
export here build root retried

while read -r name path; do
  [[ -z "$name" ]] && continue
  "$path" --gtest_list_tests --gtest_filter="${VORN_TSAN_FILTER:-*}" |
    awk -v n="$name" -v p="$path" '/^[^ ]/ {suite=$1} /^  / {print n, p, suite $1}'
done <"$build/tsan_tests.txt" >"$build/tsan-cases.txt"
echo "tsan: $(wc -l <"$build/tsan-cases.txt") cases, $jobs at once"
status=0
xargs -P "$jobs" -L 1 bash -c 'run_case "$@"' _ <"$build/tsan-cases.txt" || status=$?
if [[ -s "$retried" ]]; then
  echo "tsan: cases that passed only on a retry:"; sed 's/^/  /' "$retried"
fi
exit "$status"
