#!/usr/bin/env bash
# Installs the built programs on this machine: the installation folder (links
# into the build) and the registry values the programs read. Running it again
# changes nothing; values set by hand are left unless --force is given;
# --remove takes the installation away again. --root DIR installs elsewhere.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
if [[ ! -f "$build/build.ninja" ]]; then
  build=$("$here/scripts/setup.sh" | tail -n 1)
fi
cmake --build "$build" --target vorn_install > /dev/null
exec "$build/install/vorn_install" "$@"
