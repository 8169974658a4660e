#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the unit and integration
# tests (ctest), the concurrency tests once more under ThreadSanitizer, the
# fuzz targets briefly, and the benchmarks as a short smoke run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

build=$("$here/scripts/setup.sh" | tail -n 1)
cmake --build "$build" -j "$jobs"
# A case that fails is run again (up to three times in all) before the run
# fails: a few end-to-end cases run real protocol time-outs of 100 ms, which a
# heavily loaded machine can miss.
log=$build/ctest.log
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:3) | tee "$log"

# ThreadSanitizer: only the tests labelled "tsan".
if [[ "${VORN_SKIP_TSAN:-0}" != 1 ]]; then
  tsan=$here/build-tsan
  VORN_BUILD_DIR=$tsan "$here/scripts/setup.sh" -DVORN_TSAN=ON -DVORN_GUI=OFF -DVORN_BENCH=OFF >/dev/null

  cmake --build "$tsan" -j "$jobs" --target vorn_tsan_tests
  while read -r name path; do
    [[ -z "$name" ]] && continue
    echo "tsan: $name"
    root=$tsan/testroot/$name
    mkdir -p "$root"
    # Each case in a process of its own, as ctest runs them.
    cases=$("$path" --gtest_list_tests --gtest_filter="${VORN_TSAN_FILTER:-*}" |
      awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
    # A case is tried up to 3 times, as in the ctest run: the sanitizer slows
    # the threads down a lot; a data race report fails every attempt.
    for case in $cases; do
      for attempt in 1 2 3; do
        VORN_REGISTRY_FILE=$root/registry.dat VORN_RUNTIME_DIR=$root/run VORN_DATA_DIR=$root/data \
          VORN_SOURCE_DIR=$here VORN_BINARY_DIR=$tsan VORN_DEVICE_HOST=none TSAN_OPTIONS="halt_on_error=1 suppressions=$here/scripts/tsan.supp" \
          "$path" --gtest_filter="$case" --gtest_brief=1 >"$root.log" 2>&1 && break
        if [[ $attempt == 3 ]] || grep -q 'ThreadSanitizer' "$root.log"; then
          cat "$root.log"; echo "tsan: $case FAILED"; exit 1
        fi
      done
    done
  done < "$tsan/tsan_tests.txt"
fi

# Fuzz targets: clang with libFuzzer, ASan and UBSan, a short run each.
if [[ "${VORN_SKIP_FUZZ:-0}" != 1 ]]; then
  fuzz=$here/build-fuzz
  VORN_BUILD_DIR=$fuzz "$here/scripts/setup.sh" -DVORN_FUZZ=ON -DVORN_GUI=OFF -DVORN_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$fuzz" -j "$jobs" --target vorn_fuzzers
  "$here/scripts/fuzz.sh" "$fuzz" "${VORN_FUZZ_SECONDS:-20}"
fi

# Benchmarks: a brief smoke run, not a timing check.
if [[ "${VORN_SKIP_BENCH:-0}" != 1 ]]; then
  "$here/scripts/bench.sh" "$build" --benchmark_min_time=0.01
fi

# One closing line for the whole run (every step above stops the script on failure).
total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
echo "tests: ${total:-0} passed, 0 failed"
