#!/usr/bin/env bash
# Sets up, builds and runs the main job on the simulated boards, then builds and
# installs the programs. The main job (the grab example and the simulated boards
# it loads) is built first, so that its frames come before the long build of the
# window programs; ./scripts/test.sh builds the tests and benchmarks too.
# Arguments go to the main job. The exit code is the main job's, unless a
# program failed to build or the installation failed (then 2).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$("$here/scripts/setup.sh" | tail -n 1)
log=$build/run-build.log
: >"$log"

# Builds one target, its compiler lines to $log and one progress line to the
# terminal ("run: building X [n/m]"), a line of its own when it ends.
build_target() {
  local target=$1 label=$2 status from
  from=$(($(wc -l <"$log") + 1))
  set +e
  NINJA_STATUS='@@[%f/%t] ' cmake --build "$build" -j "$(nproc)" --target "$target" 2>&1 |
    tee -a "$log" | awk -v label="$label" -v tty="$([[ -t 1 ]] && echo 1)" '
      /^@@\[/ { step = substr($1, 3); if (tty) printf "\rrun: building %s %s ", label, step; fflush() }
      END { if (tty && step != "") printf "\r\033[K" }'
  status=${PIPESTATUS[0]}
  set -e
  if ((status == 0)); then
    echo "run: built $label"
  else
    echo "run: building $label failed; the last lines of $log:"
    tail -n "+$from" "$log" | grep -v '^@@\[' | tail -n 20
  fi
  return "$status"
}

build_target grab "the main job (the grab example and the simulated boards)" || exit 2
echo "run: the main job"
set +e
"$build/examples/grab/grab" "$@"
job=$?
set -e

failed=()
mapfile -t programs < "$build/programs.txt"
n=0
for program in "${programs[@]}"; do
  [[ -z "$program" ]] && continue
  n=$((n + 1))
  build_target "$program" "$program ($n of ${#programs[@]})" || failed+=("$program")
done
# The installation the programs read; a value left as set by hand does not
# fail the run (the step says which).
status=0
"$here/scripts/install.sh" || status=$?
if ((status > 1)); then
  echo "run: the installation step failed (see above)"
  job=2
elif ((status == 1)); then
  echo "run: the installation step left a value as it was set by hand (see above)"
fi
if ((${#failed[@]})); then
  echo "run: these programs did not build: ${failed[*]} (see $log)"
  exit 2
fi
exit "$job"
