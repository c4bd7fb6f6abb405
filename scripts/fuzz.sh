#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build dir build-fuzz) and
# runs every target, or the ones named, for a given time with N workers.
#
#   scripts/fuzz.sh [-t SECONDS] [-w WORKERS] [TARGET...]
#
# Defaults: 600 seconds, 4 workers, every tests/fuzz/*_fuzz.cpp. New inputs
# go to build-fuzz/corpus/<target>/ (the seed corpus in tests/fuzz/corpus is
# only read); a crash is written to build-fuzz/crashes/<target>/ and makes
# the script fail. Add each crash to the seed corpus once it is fixed.
# OX_FUZZ_BUILD_DIR names another build folder (for runs side by side: a
# rebuild under a running target would replace its program).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600
workers=4
while getopts "t:w:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    w) workers=$OPTARG ;;
    *) echo "usage: $0 [-t SECONDS] [-w WORKERS] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

build=${OX_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOX_FUZZ=ON >/dev/null
cmake --build "$build" -j "${OX_JOBS:-3}" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  crashes=$build/crashes/$target
  mkdir -p "$corpus" "$crashes"
  echo "== $target: $seconds s on $workers workers"
  if ! "$build/tests/$target" -fork="$workers" -max_total_time="$seconds" \
      -artifact_prefix="$crashes/" -print_final_stats=1 \
      "$corpus" "tests/fuzz/corpus/$target" 2>"$build/$target.log"; then
    status=1
    echo "$target: FAILED, see $build/$target.log and $crashes/"
  fi
  grep -E '^#[0-9]+' "$build/$target.log" | tail -1 || true
done
exit $status
