#!/bin/bash
# Makes a fresh throwaway test CA and the server certificates that the HTTPS
# tests need, with the openssl command line only:
#   gerar-certificados.sh DIR HOST...
# DIR is replaced as a whole; the HOSTs (and localhost) are the names of the
# valid certificate. Nothing outside DIR is touched, least of all the
# machine's trust store: the CA is trusted only inside the Wine prefixes that
# confiar-ca.sh is given.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 DIR HOST..." >&2; exit 2; }
destino=$(realpath -m "$1"); shift
nomes=("$@" localhost)

mkdir -p "${destino%/*}"
trabalho=$(mktemp -d "${destino%/*}/.tls.XXXXXX")
trap 'rm -rf "$trabalho"' EXIT
cd "$trabalho"

san_de() {  # DNS:a,DNS:b,...
  local s="" n
  for n in "$@"; do s+="${s:+,}DNS:$n"; done
  echo "$s"
}
quando() { date -u -d "@$(( $(date +%s) + $1 * 86400 ))" +%Y%m%d%H%M%SZ; }

cat > openssl.cnf <<'EOF'
[ ca ]
default_ca = ca_teste
[ ca_teste ]
dir = .
database = ./index.txt
new_certs_dir = ./emitidos
serial = ./serial
default_md = sha256
policy = qualquer
unique_subject = no
copy_extensions = none
[ qualquer ]
commonName = supplied
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = placeholder
[ ext_ca ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ ext_servidor ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = $ENV::TY_SAN
[ ext_servidor_ca ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, digitalSignature, keyEncipherment, keyCertSign
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = $ENV::TY_SAN
# An authority by the obsolete basic constraints only: subject type CA.
# No key usage: Wine's chain check wants keyCertSign in a CA's key usage,
# and OpenSSL refuses keyCertSign without CA:TRUE.
[ ext_servidor_ca_antiga ]
2.5.29.10 = critical, DER:30:04:03:02:07:80
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = $ENV::TY_SAN
[ ext_servidor_sem_san ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EOF
export OPENSSL_CONF=$PWD/openssl.cnf TY_SAN=DNS:placeholder

chave() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }
chave_rsa1024() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$1" 2>/dev/null; }
chave_ec() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
# What the leaves below are made with unless one says otherwise.
CHAVE=chave MD=sha256 EXT=ext_servidor

# A self-signed CA: NAME CN
nova_ca() {
  chave "$1.key"
  openssl req -new -x509 -key "$1.key" -subj "/CN=$2" -days 7300 -sha256 \
    -extensions ext_ca -out "$1.crt"
}

# A server certificate signed by a CA: NAME CA FROM_DAYS TO_DAYS HOST...
servidor() {
  local nome=$1 ca=$2 de=$3 ate=$4; shift 4
  "$CHAVE" "$nome.key"
  openssl req -new -key "$nome.key" -subj "/CN=$1" -out "$nome.csr"
  rm -rf emitidos index.txt; mkdir emitidos; : > index.txt
  openssl rand -hex 16 > serial
  TY_SAN=$(san_de "$@") openssl ca -batch -notext -config openssl.cnf -md "$MD" \
    -cert "$ca.crt" -keyfile "$ca.key" -in "$nome.csr" -out "$nome.crt" \
    -startdate "$(quando "$de")" -enddate "$(quando "$ate")" -extensions "$EXT" 2>/dev/null
  rm -f "$nome.csr"
}

nova_ca ca "TellurYvo Test CA $(date -u +%Y%m%dT%H%M%S)"
nova_ca ca-desconhecida "Unknown Test CA"

servidor valido ca -1 3650 "${nomes[@]}"
servidor outro-nome ca -1 3650 outro-nome.example
servidor expirado ca -400 -30 "${nomes[@]}"
servidor futuro ca 30 400 "${nomes[@]}"
servidor desconhecida ca-desconhecida -1 3650 "${nomes[@]}"
# Chains that the system accepts, with a leaf that the program refuses for
# one reason each; and an EC leaf that it accepts.
MD=sha1 servidor assinatura-sha1 ca -1 3650 "${nomes[@]}"
CHAVE=chave_rsa1024 servidor rsa-1024 ca -1 3650 "${nomes[@]}"
EXT=ext_servidor_sem_san servidor sem-san ca -1 3650 "${nomes[0]}"
EXT=ext_servidor_ca servidor folha-ca ca -1 3650 "${nomes[@]}"
EXT=ext_servidor_ca_antiga servidor folha-ca-antiga ca -1 3650 "${nomes[@]}"
CHAVE=chave_ec servidor ec-p256 ca -1 3650 "${nomes[@]}"
# A wildcard name, for the tests of name matching.
servidor curinga ca -1 3650 '*.curinga.example'
chave autoassinado.key
TY_SAN=$(san_de "${nomes[@]}") openssl req -new -x509 -key autoassinado.key -subj "/CN=${nomes[0]}" \
  -days 3650 -sha256 -extensions ext_servidor -out autoassinado.crt
# The unknown CA's key must not tempt anyone: only its certificate is kept.
rm -f ca-desconhecida.key

# The CA as a registry import for a Wine prefix's Root store: the key is the
# SHA-1 of the DER in upper-case hex; the value "Blob" holds the property
# records <DWORD id><DWORD 1><DWORD length><bytes>, id 3 = SHA-1, id 32 = DER.
openssl x509 -in ca.crt -outform DER -out ca.der
sha1=$(sha1sum ca.der | cut -d' ' -f1 | tr a-f A-F)
echo "$sha1" > ca.sha1
le32() { printf '%02x,%02x,%02x,%02x' $(( $1 & 255 )) $(( ($1 >> 8) & 255 )) $(( ($1 >> 16) & 255 )) $(( ($1 >> 24) & 255 )); }
{
  printf '03,00,00,00,01,00,00,00,14,00,00,00,'
  echo "$sha1" | sed 's/../&,/g'
  printf '20,00,00,00,01,00,00,00,%s,' "$(le32 "$(stat -c %s ca.der)")"
  od -An -v -tx1 ca.der | tr -s ' \n' ',,'
} | tr -d '\n' | sed 's/^,*//; s/,*$//; s/,,*/,/g' > blob.hex
{
  echo 'REGEDIT4'
  echo
  echo "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$sha1]"
  printf '"Blob"=hex:'
  # 24 bytes a line, continued with a backslash as regedit writes it.
  tr ',' '\n' < blob.hex | paste -sd, - | fold -w 72 | sed '$!s/$/\\/; 2,$s/^/  /'
  echo
} > ca.reg
rm -rf blob.hex emitidos index.txt* serial* openssl.cnf
chmod 600 ./*.key

rm -rf "$destino"
mv "$trabalho" "$destino"
trap - EXIT
chmod 755 "$destino"
echo "test CA and server certificates in $destino"
