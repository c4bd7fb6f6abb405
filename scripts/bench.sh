#!/usr/bin/env bash
# Builds the benchmarks optimised (no sanitizers), runs them once and prints
# each figure (and each step of one) next to its floor with their ratio.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=Registry).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${OX_BENCH_BUILD_DIR:-build-bench}
jobs=${OX_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOX_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target ox_bench >/dev/null
out="$build/bench-results.json"
"$build/bench/ox_bench" --benchmark_out="$out" --benchmark_out_format=json \
  --benchmark_repetitions="${OX_BENCH_REPETITIONS:-5}" --benchmark_report_aggregates_only=true "$@"
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
print("\n| what | median | floor | ratio |\n|---|---|---|---|")
# A figure's floors are named <figure>_Floor<kind>[/<argument>]; a step of a
# figure, <figure>_Step<kind>[/<argument>], is held against the figure's floors.
for name, run in median.items():
    base, _, arg = name.partition("/")
    if "_Floor" in base:
        continue
    if "_Step" in base:
        base = base[:base.index("_Step")]
    for floorName, floor in median.items():
        floorBase, _, floorArg = floorName.partition("/")
        if not floorBase.startswith(base + "_Floor") or floorArg != arg:
            continue
        kind = floorBase[len(base + "_Floor"):]
        print("| %s | %.1f %s | %.1f %s%s | %.2fx |" % (name, run["real_time"], run["time_unit"],
              floor["real_time"], floor["time_unit"], " (" + kind + ")" if kind else "",
              run["real_time"] / floor["real_time"]))
PY
