#!/usr/bin/env bash
# The main job: builds the library, makes a test authority (the session
# runs over TLS: the Velmor's certificate and this client's are issued by
# it, see scripts/make-test-authority.sh), starts a loopback Velmor, seeds a
# temporary instance as the installer leaves a pre-imaged client (its
# pre-image request saved, a registration pending, not yet registered), and
# lets the auto-registration task tick: the driver runs the registration
# helper on the pre-image request, the helper sends it to the Velmor, and the
# answer is applied. Prints the registration state before and after and the
# install log; then stops the Velmor and removes the instance. Only 127.0.0.1
# is used. Exit status: the job's (0 when the client ends registered).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${OX_MAIN_BUILD_DIR:-build-main}
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
# The loopback Velmor is a test-support program, so the tests are configured.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOX_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target register_preimaged_client registration_helper loopback_velmor OxOsInfoPlugin >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ox-main-job.XXXXXX")
velmor_pid=
cleanup() {
  if [ -n "$velmor_pid" ]; then
    kill "$velmor_pid" 2>/dev/null || true
    wait "$velmor_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/registry" "$work/home/Base/Temp" "$work/log" "$work/velmor-log"

# The session's TLS files: the Velmor's in the authority folder, the
# instance's at their default place below its home ("Base"/"dBASEHOME").
bash scripts/make-test-authority.sh "$work/authority" "$work/home/Base/Certificates" >/dev/null

# What the Velmor answers the registration: success, and its own names.
cat > "$work/answer.xml" <<'XML'
<OXInstallManager_ClientSetup Focus="Instance001"><VelmorInfo><VelmorHostInfo clientName="loopback-velmor" hostName="127.0.0.1"/></VelmorInfo><SimError ErrorCode="0" ErrorString="" errorLevel="0"/></OXInstallManager_ClientSetup>
XML

# It stops by itself after 60 idle seconds or 4 connections at the latest.
# It listens at the product's session port 8400, where the driver's tunnel
# probe looks for the Velmor (directly, as this platform's firewall route
# does).
# Its own log (the refusals of the driver's tunnel probe, which speaks no
# TLS) stays in the job's folder.
OX_LOG_DIR="$work/velmor-log" "$build/tests/loopback_velmor" --idle-seconds 60 --max-connections 4 --port 8400 \
  --answer-file "$work/answer.xml" --port-file "$work/port" \
  --trust-anchor "$work/authority/authority.pem" --certificate "$work/authority/velmor.pem" \
  --private-key "$work/authority/velmor-key.pem" >/dev/null 2>"$work/velmor.err" &
velmor_pid=$!
# It writes the port file once it listens, and ends at once, saying why
# (the port taken, a TLS file it cannot use), when it cannot.
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  if ! kill -0 "$velmor_pid" 2>/dev/null; then
    wait "$velmor_pid" 2>/dev/null || true
    velmor_pid=
    echo "the main job cannot run: the loopback Velmor did not start:" >&2
    cat "$work/velmor.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$work/port" ]; then
  echo "the main job cannot run: the loopback Velmor did not listen within 10 s:" >&2
  cat "$work/velmor.err" >&2
  exit 1
fi
port=$(tr -d '[:space:]' < "$work/port")
echo "loopback Velmor on 127.0.0.1:$port (TLS)"

# This run's own key file, operating-system plug-in and description script.
status=0
OX_REGISTRY_ROOT="$work/registry" OX_INSTANCE=Instance001 OX_KEY_FILE="$work/key/password.key" \
  OX_PLUGIN_DIR="$build/plugins" OX_DETECT_SCRIPT_PRIMARY="$PWD/platform/scripts/detect" \
  OX_DETECT_SCRIPT_LOCAL="$work/no-local-detect" \
  "$build/examples/register_preimaged_client" --velmor-host 127.0.0.1 --velmor-port "$port" \
  --seed-home "$work/home" --seed-log-dir "$work/log" --helper "$build/tests/registration_helper" \
  || status=$?
exit "$status"
