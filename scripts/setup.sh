#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt (only those missing) and
# configures the build in build/ (or $VORN_BUILD_DIR) with the build type Check,
# the one both commands use (optimised, no debug information, warnings are
# errors); a build configured with another type is configured again, so that the
# run and the test command never build a file twice. Arguments go to cmake.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/scripts/packages.txt"

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=${VORN_BUILD_DIR:-$here/build}
type=Check
for arg in "$@"; do
  [[ $arg == -DCMAKE_BUILD_TYPE=* ]] && type=${arg#-DCMAKE_BUILD_TYPE=}
done
configured=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [[ ! -f "$build/build.ninja" || "$configured" != "$type" ]]; then
  [[ -f "$build/build.ninja" ]] && echo "setup: configuring $build again as $type (it was $configured)" >&2
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
fi
echo "$build"
