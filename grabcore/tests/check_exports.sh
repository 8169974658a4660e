#!/bin/sh
# The shared library's dynamic symbol table holds exactly the exports that the
# public header declares.
set -e
header="$1"
library="$2"
expected=$(sed -n 's/^VORN_API [^(]*VORN_\(STDCALL\|CDECL\) \([A-Za-z]*\)(.*/\2/p' "$header" | sort)
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' | sort)
count=$(echo "$expected" | wc -l)
if [ "$count" -ne 42 ]; then
  echo "header declares $count exports"
  exit 1
fi
if [ "$expected" != "$actual" ]; then
  echo "exports differ:"
  echo "$expected" > /tmp/grabcore_expected.$$
  echo "$actual" | diff /tmp/grabcore_expected.$$ - || true
  rm -f /tmp/grabcore_expected.$$
  exit 1
fi
echo "42 exports"
