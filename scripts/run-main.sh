#!/usr/bin/env bash
# Installs what is missing, builds the library and runs its main job as it
# stands: an install request is loaded, its error code printed and the
# message written back.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${OX_MAIN_BUILD_DIR:-build-main}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
"$build"/examples/load_install_request examples/data/install_request.xml
