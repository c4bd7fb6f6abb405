#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quiet and quick
# when everything is already there; safe to run again.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  libpugixml-dev libxerces-c-dev libboost-dev
  libssl-dev libcurl4-openssl-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  binutils python3 dpkg-dev clang-format
  debhelper fakeroot lintian git
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" != 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
