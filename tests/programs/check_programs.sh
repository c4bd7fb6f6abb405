#!/usr/bin/env bash
# The example programs and the loopback Velmor refuse bad input at once and
# say on standard error what is wrong, where and what to do.
#   check_programs.sh REGISTER_PRELOADED SEND_INSTALL_REQUEST LOAD_INSTALL_REQUEST LOOPBACK_VELMOR
set -u
register=$1 send=$2 load=$3 velmor=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/ox-programs.XXXXXX")
holder=
cleanup() {
  if [ -n "$holder" ]; then kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Whatever the programs log stays here.
export OX_LOG_DIR="$work/log" OX_REGISTRY_ROOT="$work/registry"
mkdir -p "$OX_LOG_DIR" "$OX_REGISTRY_ROOT" "$work/home"
passed=0 failed=0

# expect NAME STATUS TEXT COMMAND...: the command ends with STATUS and its
# standard error holds TEXT.
expect() {
  local name=$1 status=$2 text=$3
  shift 3
  local got=0
  "$@" >"$work/out" 2>"$work/err" </dev/null || got=$?
  if [ "$got" = "$status" ] && grep -qF -- "$text" "$work/err"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: status $got (expected $status and \"$text\"); standard error:"
    cat "$work/err"
  fi
}

for port in 84x "" -1 0 65536 " 84" 0x50 99999999999999999999; do
  expect "register_preimaged_client --velmor-port '$port'" 2 \
    "--velmor-port \"$port\": not a port number; give 1 to 65535" \
    "$register" --velmor-host 127.0.0.1 --velmor-port "$port" --seed-home "$work/home" \
    --seed-log-dir "$work/home" --helper /bin/true
  expect "send_install_request --velmor-port '$port'" 2 \
    "--velmor-port \"$port\": not a port number; give 1 to 65535" \
    "$send" --velmor-host 127.0.0.1 --velmor-port "$port" --seed-home "$work/home" \
    --seed-log-dir "$work/home"
done

expect "load_install_request of a missing file" 1 \
  "Failed to open file $work/x.xml (No such file or directory; give the path of a readable request file)" \
  "$load" "$work/x.xml"

: >"$work/file"
expect "register_preimaged_client with a file as log folder" 1 \
  "cannot create the folder $work/file/Log_Files: Not a directory; give a --seed-log-dir in a folder that this user can write" \
  "$register" --velmor-host 127.0.0.1 --velmor-port 8400 --seed-home "$work/home" \
  --seed-log-dir "$work/file" --helper /bin/true

expect "loopback_velmor with a missing trust anchor" 1 \
  "cannot load the TLS files: trust anchor $work/none.pem: No such file or directory" \
  "$velmor" --trust-anchor "$work/none.pem" --certificate "$work/none.pem" \
  --private-key "$work/none.pem"

# A port that another program listens on: the Velmor ends at once, naming
# the port and why.
"$velmor" --plain-tcp --idle-seconds 30 --max-connections 1 --port-file "$work/port" \
  >/dev/null 2>"$work/holder.err" &
holder=$!
for _ in $(seq 200); do
  [ -s "$work/port" ] && break
  sleep 0.05
done
port=$(tr -d '[:space:]' <"$work/port" 2>/dev/null)
if [ -z "$port" ]; then
  failed=$((failed + 1))
  echo "FAIL the first loopback Velmor did not start:"
  cat "$work/holder.err"
else
  start=$(date +%s)
  expect "loopback_velmor on a port taken" 1 \
    "cannot listen on 127.0.0.1 port $port: Address already in use; another program holds the port" \
    "$velmor" --plain-tcp --idle-seconds 30 --port "$port"
  if [ $(($(date +%s) - start)) -gt 3 ]; then
    failed=$((failed + 1))
    echo "FAIL loopback_velmor on a port taken did not end at once"
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
