#!/usr/bin/env bash
# Builds the libraries without sanitizers, installs them under a temporary
# prefix, builds a consumer program against the installed tree twice (CMake
# package and pkg-config) and runs it, then makes the Debian package and lists
# what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${OX_INSTALL_BUILD_DIR:-build-install}
jobs=${OX_JOBS:-$(nproc)}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/ox-prefix.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOX_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
DESTDIR="$prefix" cmake --install "$build" >/dev/null
root="$prefix/usr"

cmake -S tests/consumer -B "$build/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$root" >/dev/null
cmake --build "$build/consumer" >/dev/null
"$build/consumer/consumer"

pc=$(find "$root" -name oxinstallclient.pc)
libdir=$(dirname "$(dirname "$pc")")
export PKG_CONFIG_PATH=$(dirname "$pc")
# The .pc file names the final prefix; point it at the staged one.
flags=$(pkg-config --define-variable=prefix="$root" --cflags --libs oxinstallclient)
# shellcheck disable=SC2086
c++ -std=c++17 tests/consumer/consumer.cpp -o "$build/consumer-pc" $flags \
  -Wl,-rpath,"$libdir"
"$build/consumer-pc"

(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/oxinstallclient_*.deb)
echo "install check: $(dpkg-deb -c "$package" | wc -l) entries in $(basename "$package")"
dpkg-deb -c "$package" | grep -E 'lib(OxInstallClient|OxPlatform)\.so\.1\.0$|OxPatchesUpdateDBClient|bin/detect$|OxInstallClientConfig.cmake|oxinstallclient.pc' \
  | awk '$6 ~ /^\.\// {print "  " $6}'
