#!/usr/bin/env bash
# Prints four figures of the tree's structure and fails when one of them is
# above its ceiling in scripts/structure-ceilings.txt:
#   upward-hooks              hooks a lower layer declares for a higher one
#                             (headers holding a line "// Upward hook:")
#   long-functions            function bodies over 60 lines, data tables left out
#   exported-test-seams       test seams among the dynamic symbols of the two
#                             built libraries
#   ignored-registry-results  registry setters and deleters whose result is
#                             thrown away with a (void) cast
# Usage: structure-figures.sh [build folder, default build-test]. The build
# folder must hold the built libraries (scripts/test.sh makes them).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${OX_TEST_BUILD_DIR:-build-test}}
ceilings=scripts/structure-ceilings.txt
sources=(platform utilities message installer_files registration cluster requests)
max_lines=60

libraries=()
for name in OxPlatform OxInstallClient; do
  lib="$build/lib$name.so"
  if [ ! -e "$lib" ]; then
    echo "structure-figures: $lib is missing; build first (scripts/test.sh)" >&2
    exit 2
  fi
  libraries+=("$lib")
done

details=$(mktemp -d)
trap 'rm -rf "$details"' EXIT

# Upward hooks: the marker is the rule (docs/contributing.md).
grep -rl --include='*.h' '^// Upward hook:' "${sources[@]}" | LC_ALL=C sort \
  > "$details/upward-hooks" || true

# Function lengths, from the first line of the definition to its closing
# brace; data tables are not functions (scripts/long-functions.py).
python3 scripts/long-functions.py "$max_lines" "${sources[@]}" > "$details/long-functions"

# Test seams: names tests use to replace or reset parts of the system.
for lib in "${libraries[@]}"; do
  nm -DC --defined-only "$lib" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }'
done | grep -E 'Testing|Calls\(\)|Restore[A-Za-z]*Calls|testing::' | LC_ALL=C sort -u \
  > "$details/exported-test-seams" || true

# Registry writes thrown away: a (void) or static_cast<void> of a call of a
# setter or deleter of OXPlatformInfo (their names read from its header).
python3 - "$details/ignored-registry-results" "${sources[@]}" <<'PY'
import os
import re
import sys

out, folders = sys.argv[1], sys.argv[2:]
header = open("platform/registry/OXPlatformInfo.h").read()
names = sorted(set(re.findall(r"\b((?:set|del|delete)[A-Z]\w*)\s*\(", header)))
call = re.compile(
    r"(?:\(void\)|static_cast<void>\()\s*(?:[\w:]+(?:\(\))?\s*(?:\.|->)\s*)*(%s)\s*\("
    % "|".join(names))
found = []
for folder in folders:
    for directory, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            text = open(path, errors="replace").read()
            for match in call.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                found.append("%s:%d %s" % (path, line, match.group(1)))
with open(out, "w") as handle:
    handle.write("".join(line + "\n" for line in sorted(found)))
PY

status=0
for figure in upward-hooks long-functions exported-test-seams ignored-registry-results; do
  value=$(wc -l < "$details/$figure")
  ceiling=$(awk -v f="$figure" '$1 == f { print $2 }' "$ceilings")
  if [ -z "$ceiling" ]; then
    echo "structure-figures: no ceiling for $figure in $ceilings" >&2
    exit 2
  fi
  if [ "$value" -gt "$ceiling" ]; then
    echo "$figure: $value (ceiling $ceiling) TOO HIGH"
    sed 's/^/  /' "$details/$figure"
    status=1
  else
    echo "$figure: $value (ceiling $ceiling)"
    if [ "${OX_FIGURES_VERBOSE:-0}" = 1 ]; then sed 's/^/  /' "$details/$figure"; fi
  fi
done
exit $status
