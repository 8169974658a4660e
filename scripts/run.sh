#!/usr/bin/env bash
# Sets up, builds, installs and runs the main job on the simulated boards.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$("$here/scripts/setup.sh" | tail -n 1)
cmake --build "$build" -j "$(nproc)"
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
