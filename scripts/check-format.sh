#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what .clang-format makes of
# it. Tables that formatting would wreck are fenced in the files themselves
# with "// clang-format off" / "// clang-format on". With --fix, formats the
# files in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format || command -v clang-format-14 || true)
if [ -z "$format" ]; then
  echo "check-format: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
if ! "$format" --dry-run --Werror "${files[@]}" 2> format-report.txt; then
  grep -E '^[^ ]+:[0-9]+:[0-9]+: error' format-report.txt | cut -d: -f1 | sort -u \
    | sed 's/^/not formatted: /'
  rm -f format-report.txt
  echo "check-format: run 'bash scripts/check-format.sh --fix'" >&2
  exit 1
fi
rm -f format-report.txt
echo "format check: ${#files[@]} files formatted"
