#!/bin/sh
# Test launcher: runs a test binary with the registry file and the runtime,
# data and settings folders of the case it is asked to run (the one its
# --gtest_filter names), so that cases of one binary that run at once share
# no file. The folder's name is a checksum of the binary's and the case's
# names: as short as the binary's own folder was, for the tests that put
# long paths below it; its file "case" names the case.
# Usage: run_case.sh <test root> <binary name> <command...>
root=$1 binary=$2
shift 2
name=$binary
for arg in "$@"; do
  case $arg in
    --gtest_filter=*) name="$binary ${arg#--gtest_filter=}" ;;
  esac
done
dir=$root/c$(printf '%s' "$name" | cksum | cut -d ' ' -f 1)
mkdir -p "$dir" && printf '%s\n' "$name" >"$dir/case"
exec env VORN_REGISTRY_FILE="$dir/registry.dat" VORN_RUNTIME_DIR="$dir/run" VORN_DATA_DIR="$dir/data" \
  XDG_CONFIG_HOME="$dir/config" "$@"
