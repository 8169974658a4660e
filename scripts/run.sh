#!/usr/bin/env bash
# Sets up, builds, installs and runs the main job on the simulated boards.
# Only the programs, the examples and their libraries are built (the target
# vorn_programs); ./scripts/test.sh builds the tests and benchmarks too.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$("$here/scripts/setup.sh" | tail -n 1)
cmake --build "$build" -j "$(nproc)" --target vorn_programs
# The installation the programs read; a value left as set by hand does not
# stop the main job.
"$here/scripts/install.sh" || echo "run: the installation step left something undone (see above)"
if [[ -x "$build/examples/grab/grab" ]]; then
  exec "$build/examples/grab/grab" "$@"
elif [[ -x "$build/examples/boards" ]]; then
  exec "$build/examples/boards" "$@"
else
  echo "run: no main job built yet"
fi
