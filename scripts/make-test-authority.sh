#!/usr/bin/env bash
# Makes a test certificate authority and the certificates of a test
# session with the openssl program (EC P-256 keys, valid for 30 days):
#
#   scripts/make-test-authority.sh AUTHORITY_DIR INSTANCE_DIR
#
# AUTHORITY_DIR gets the authority (authority.pem, authority-key.pem) and the
# Velmor's identity for a loopback Velmor (velmor.pem, velmor-key.pem; names
# 127.0.0.1, ::1 and localhost). INSTANCE_DIR gets an instance's session
# files under their default names: trust-anchor.pem (the authority),
# certificate.pem and private-key.pem (this machine; names localhost,
# 127.0.0.1, ::1 and the host's name). An instance reads them from
# <"Base"/"dBASEHOME">/Certificates unless "Session"/"sTlsTrustAnchorFile",
# "sTlsCertificateFile" and "sTlsPrivateKeyFile" name other files.
# Key files are mode 0600. For tests only: nothing protects the authority key.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 AUTHORITY_DIR INSTANCE_DIR" >&2
  exit 2
fi
authority=$1
instance=$2
umask 077
mkdir -p "$authority" "$instance"
work=$(mktemp -d "${TMPDIR:-/tmp}/ox-test-authority.XXXXXX")
trap 'rm -rf "$work"' EXIT

ec=(-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes)

openssl req -x509 "${ec[@]}" -sha256 -days 30 -subj "/CN=Test session authority" \
  -keyout "$authority/authority-key.pem" -out "$authority/authority.pem" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null

# issue NAME COMMON_NAME ALT_NAMES CERT_FILE KEY_FILE
issue() {
  local name=$1 cn=$2 alt=$3 cert=$4 key=$5
  cat > "$work/$name.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth,clientAuth
subjectAltName=$alt
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF
  openssl req -new "${ec[@]}" -subj "/CN=$cn" -keyout "$key" -out "$work/$name.csr" 2>/dev/null
  openssl x509 -req -in "$work/$name.csr" -CA "$authority/authority.pem" \
    -CAkey "$authority/authority-key.pem" -set_serial "0x$(openssl rand -hex 8)" -days 30 \
    -sha256 -extfile "$work/$name.ext" -out "$cert" 2>/dev/null
  chmod 600 "$key"
  chmod 644 "$cert"
}

issue velmor loopback-velmor "IP:127.0.0.1,IP:::1,DNS:localhost" \
  "$authority/velmor.pem" "$authority/velmor-key.pem"
host=$(hostname 2>/dev/null || echo localhost)
alt="DNS:localhost,IP:127.0.0.1,IP:::1"
case "$host" in localhost | "" | *[!A-Za-z0-9.-]*) ;; *) alt="$alt,DNS:$host" ;; esac
issue client "$host" "$alt" "$instance/certificate.pem" "$instance/private-key.pem"
cp "$authority/authority.pem" "$instance/trust-anchor.pem"
chmod 644 "$authority/authority.pem" "$instance/trust-anchor.pem"
echo "test authority in $authority; instance files in $instance"
