#!/usr/bin/env bash
# Builds the Debian packages from a clean copy of the tracked sources, checks
# them with lintian (no error, no warning that the packages do not override
# with a reason), then builds the consumer program (tests/consumer) twice,
# through the CMake package and through pkg-config, and runs it:
#   - against the packages unpacked into a temporary folder, to show that the
#     installed tree holds no absolute path (the .pc file and the CMake
#     package find everything from where they lie);
#   - against the packages installed into /usr with dpkg, with no path given
#     at all, as a user of the packages builds; the packages are removed
#     again afterwards, also when a step fails.
# Other checkouts on the same machine may run this at the same time: the
# install, the use and the removal run under one lock.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${OX_JOBS:-4}
lock=/tmp/ox-dpkg.lock
packages=(liboxinstallclient-dev liboxinstallclient1)
work=$(mktemp -d "${TMPDIR:-/tmp}/ox-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The packages, from the sources that git tracks (nothing of a local build).
mkdir "$work/src"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work/src"
if ! (cd "$work/src" &&
      DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -b -uc -us \
        >"$work/package-build.log" 2>&1); then
  tail -n 60 "$work/package-build.log" >&2
  echo "install check: the Debian packages did not build (full log above)" >&2
  exit 1
fi
debs=("$work"/liboxinstallclient1_*.deb "$work"/liboxinstallclient-dev_*.deb)
for deb in "${debs[@]}"; do
  echo "install check: $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
done

# Every tag at warning level or above fails the step; overridden ones are
# listed with their reasons.
lintian --fail-on error,warning --show-overrides "${debs[@]}"
echo "install check: lintian found no error and no warning that is not overridden"

# Builds the consumer in $1 through the CMake package and through pkg-config
# and runs both; the rest of the arguments go to the CMake configuration.
# Outside the system folders the pkg-config build names the library folder
# as its run path (OX_CONSUMER_RPATH=1), as such a consumer would.
check_consumer() {
  local out=$1
  shift
  cmake -S tests/consumer -B "$out/cmake" -G Ninja "$@" >/dev/null
  cmake --build "$out/cmake" >/dev/null
  "$out/cmake/consumer"
  local rpath=()
  if [ "${OX_CONSUMER_RPATH:-0}" = 1 ]; then
    rpath=(-Wl,-rpath,"$(pkg-config --variable=libdir oxinstallclient)")
  fi
  # shellcheck disable=SC2046
  c++ -std=c++17 tests/consumer/consumer.cpp -o "$out/consumer-pc" \
    $(pkg-config --cflags --libs oxinstallclient) "${rpath[@]}"
  "$out/consumer-pc"
}
# The consumer's own log and registry stay in the temporary folder.
export OX_LOG_DIR="$work/log" OX_REGISTRY_ROOT="$work/registry"
mkdir -p "$OX_LOG_DIR" "$OX_REGISTRY_ROOT"

# Unpacked elsewhere than /usr.
staged="$work/staged"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$staged"; done
pc=$(find "$staged" -name oxinstallclient.pc)
PKG_CONFIG_PATH=$(dirname "$pc") OX_CONSUMER_RPATH=1 check_consumer "$work/staged-build" -DCMAKE_PREFIX_PATH="$staged/usr"
echo "install check: the unpacked packages build and run a consumer from $staged"

# Installed into /usr.
(
  flock 9
  remove() { dpkg -r "${packages[@]}" >/dev/null 2>&1 || true; }
  trap remove EXIT
  trap 'exit 1' INT TERM
  dpkg -i "${debs[@]}" >/dev/null
  unset PKG_CONFIG_PATH
  check_consumer "$work/installed-build"
  remove
  for p in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      echo "install check: $p is still installed" >&2
      exit 1
    fi
  done
) 9>"$lock"
echo "install check: the installed packages build and run a consumer with no path given; removed again"
