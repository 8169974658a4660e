#!/usr/bin/env bash
# Installs the built programs on this machine: the installation folder (links
# into the build), the registry values the programs read and the network of
# the simulated GigE Vision camera. Running it again
# changes nothing; values set by hand are left unless --force is given;
# --remove takes the installation away again. --root DIR installs elsewhere.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
if [[ ! -f "$build/build.ninja" ]]; then
  build=$("$here/scripts/setup.sh" | tail -n 1)
fi
cmake --build "$build" --target vorn_install > /dev/null
# The simulated GigE Vision camera's network (scripts/gige-network.sh): made
# where this machine gives the right to, else the camera stays on the loopback.
if [[ " $* " == *" --remove "* ]]; then
  "$here/scripts/gige-network.sh" remove || true
else
  "$here/scripts/gige-network.sh" make || true
fi
exec "$build/install/vorn_install" "$@"
