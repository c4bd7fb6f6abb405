#!/usr/bin/env bash
# Compares the strong dynamic symbols a library defines with the union of the
# expected lists (*.txt, one demangled symbol a line, '#' comments) in a folder.
# Weak symbols (template instances of the standard library) are not counted,
# nor the __odr_asan.* indicators that AddressSanitizer adds for exported data.
set -euo pipefail
lib=$1
dir=$2
actual=$(mktemp)
expected=$(mktemp)
trap 'rm -f "$actual" "$expected"' EXIT
nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' \
  | grep -v '^__odr_asan' | c++filt | LC_ALL=C sort -u > "$actual"
cat "$dir"/*.txt 2>/dev/null | grep -v '^[[:space:]]*#' | sed '/^[[:space:]]*$/d' \
  | LC_ALL=C sort -u > "$expected" || true
missing=$(LC_ALL=C comm -13 "$actual" "$expected")
extra=$(LC_ALL=C comm -23 "$actual" "$expected")
status=0
if [ -n "$missing" ]; then
  echo "Expected exports that the library does not define:"; echo "$missing"; status=1
fi
if [ -n "$extra" ]; then
  echo "Exports that no list in $dir names:"; echo "$extra"; status=1
fi
if [ "$status" = 0 ]; then echo "exports match: $(wc -l < "$actual") symbols"; fi
exit $status
