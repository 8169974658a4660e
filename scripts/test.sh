#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the unit and integration
# tests (ctest), the concurrency tests once more under ThreadSanitizer, the
# fuzz targets briefly, and the benchmarks as a short smoke run.
# The builds use the "Check" build type (optimised, no debug information); the
# sanitizer and fuzz builds build only what their tests and targets link.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

build=$("$here/scripts/setup.sh" -DCMAKE_BUILD_TYPE=Check | tail -n 1)
cmake --build "$build" -j "$jobs"

# A case that fails is run again (up to three times in all) before the run
# fails; every case that needed another try is listed at the end of the run,
# so that it is seen and mended. Many cases wait on simulated devices and
# protocol time-outs rather than compute, so more of them run at once than
# there are cores.
log=$build/ctest.log
(cd "$build" && ctest --output-on-failure -j $((jobs + 2)) --timeout 300 --repeat until-pass:3) | tee "$log"
# (A skipped case is marked "***Skipped" and is no retry.)
retried=$(sed -n 's/^[0-9/ ]*Test *#[0-9]*: \([^ ]*\) .*\*\*\*\(Failed\|Timeout\|Exception\).*/\1/p' "$log" | sort -u)

# ThreadSanitizer: only the tests labelled "tsan".
if [[ "${VORN_SKIP_TSAN:-0}" != 1 ]]; then
  tsan=$here/build-tsan
  VORN_BUILD_DIR=$tsan "$here/scripts/setup.sh" -DCMAKE_BUILD_TYPE=Check -DVORN_TSAN=ON -DVORN_GUI=OFF -DVORN_BENCH=OFF >/dev/null
  cmake --build "$tsan" -j "$jobs" --target vorn_tsan_tests
  "$here/scripts/tsan.sh" "$tsan" "$jobs"
fi

# Fuzz targets: clang with libFuzzer, ASan and UBSan, a short run each.
if [[ "${VORN_SKIP_FUZZ:-0}" != 1 ]]; then
  fuzz=$here/build-fuzz
  VORN_BUILD_DIR=$fuzz "$here/scripts/setup.sh" -DCMAKE_BUILD_TYPE=Check -DVORN_FUZZ=ON -DVORN_GUI=OFF -DVORN_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$fuzz" -j "$jobs" --target vorn_fuzzers
  "$here/scripts/fuzz.sh" "$fuzz" "${VORN_FUZZ_SECONDS:-20}"
fi

# Benchmarks: a brief smoke run, not a timing check.
if [[ "${VORN_SKIP_BENCH:-0}" != 1 ]]; then
  "$here/scripts/bench.sh" "$build" --benchmark_min_time=0.01
fi

if [[ -n "$retried" ]]; then
  echo "tests that passed only on a retry:"; sed 's/^/  /' <<<"$retried"
fi
# One closing line for the whole run (every step above stops the script on failure).
total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
echo "tests: ${total:-0} passed, 0 failed"
