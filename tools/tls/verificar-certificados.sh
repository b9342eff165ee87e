#!/bin/bash
# Checks that each test certificate is good, or bad for exactly the reason
# its name gives, so that a refusal test cannot pass for another reason:
#   verificar-certificados.sh TLS_DIR HOST...
set -u
d=$1; shift
falhas=0
# The openssl verify error number for CERT checked against the test CA for HOST (0: valid).
erro_de() {
  local saida
  saida=$(openssl verify -x509_strict -purpose sslserver -CAfile "$d/ca.crt" \
    -verify_hostname "$2" "$d/$1.crt" 2>&1) && { echo 0; return; }
  sed -n 's/^error \([0-9]*\) at 0 depth.*/\1/p' <<<"$saida" | head -n 1
}
espera() {  # CERT HOST EXPECTED WHAT
  local e; e=$(erro_de "$1" "$2")
  if [ "$e" = "$3" ]; then echo "ok   $1 for $2: $4"
  else echo "FAIL $1 for $2: expected $4 (error $3), got error ${e:-?}"; falhas=$((falhas + 1)); fi
}
for h in "$@" localhost; do espera valido "$h" 0 valid; done
espera outro-nome "$1" 62 "host name mismatch"
espera outro-nome outro-nome.example 0 "valid for its own name"
espera expirado "$1" 10 expired
espera futuro "$1" 9 "not yet valid"
espera autoassinado "$1" 18 self-signed
espera desconhecida "$1" 20 "unknown issuer"
[ -f "$d/ca.reg" ] && grep -q "Certificates\\\\$(cat "$d/ca.sha1")]" "$d/ca.reg" ||
  { echo "FAIL ca.reg does not name the CA's SHA-1"; falhas=$((falhas + 1)); }
exit $falhas
