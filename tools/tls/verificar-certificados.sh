#!/bin/bash
# Checks that each test certificate is good, or bad for exactly the reason
# its name gives, so that a refusal test cannot pass for another reason:
#   verificar-certificados.sh TLS_DIR HOST...
set -u
d=$1; shift
falhas=0
# The openssl verify error number for CERT checked against the test CA for HOST
# (0: valid), with the verify options that follow.
erro_de() {
  local saida c=$1 h=$2; shift 2
  saida=$(openssl verify -x509_strict -purpose sslserver "$@" -CAfile "$d/ca.crt" \
    -verify_hostname "$h" "$d/$c.crt" 2>&1) && { echo 0; return; }
  sed -n 's/^error \([0-9]*\) at 0 depth.*/\1/p' <<<"$saida" | head -n 1
}
falhar() { echo "FAIL $*"; falhas=$((falhas + 1)); }
espera() {  # CERT HOST EXPECTED WHAT [VERIFY OPTION...]
  local c=$1 h=$2 x=$3 o=$4 e; shift 4
  e=$(erro_de "$c" "$h" "$@")
  if [ "$e" = "$x" ]; then echo "ok   $c for $h${1:+ ($*)}: $o"
  else falhar "$c for $h${1:+ ($*)}: expected $o (error $x), got error ${e:-?}"; fi
}
for h in "$@" localhost; do espera valido "$h" 0 valid; done
espera outro-nome "$1" 62 "host name mismatch"
espera outro-nome outro-nome.example 0 "valid for its own name"
espera expirado "$1" 10 expired
espera futuro "$1" 9 "not yet valid"
espera autoassinado "$1" 18 self-signed
espera desconhecida "$1" 20 "unknown issuer"
# Leaves whose chain the system accepts and the program refuses: sound at
# security level 0, bad at level 2 for their one reason only.
for c in assinatura-sha1 rsa-1024 sem-san ec-p256 folha-ca; do espera "$c" "$1" 0 "valid chain" -auth_level 0; done
# OpenSSL does not know the obsolete basic constraints: a critical one is all
# it objects to.
espera folha-ca-antiga "$1" 34 "unknown critical extension" -auth_level 2
espera folha-ca-antiga "$1" 0 "sound but for its old basic constraints" -auth_level 2 -ignore_critical
espera assinatura-sha1 "$1" 68 "SHA-1 signature" -auth_level 2
espera rsa-1024 "$1" 66 "1024-bit key" -auth_level 2
espera sem-san "$1" 0 "host in the CN" -auth_level 2
espera folha-ca "$1" 0 "sound but for being a CA" -auth_level 2
espera ec-p256 "$1" 0 valid -auth_level 2
espera curinga a.curinga.example 0 "one label for the wildcard"
espera curinga a.b.curinga.example 62 "not two labels"
espera curinga curinga.example 62 "not none"
tem_san() { openssl x509 -in "$d/$1.crt" -noout -text | grep -q "X509v3 Subject Alternative Name"; }
for c in valido assinatura-sha1 rsa-1024 ec-p256 folha-ca folha-ca-antiga; do tem_san "$c" || falhar "$c has no subject alternative name"; done
! tem_san sem-san || falhar "sem-san has a subject alternative name"
openssl x509 -in "$d/sem-san.crt" -noout -subject | grep -q "CN *= *$1\$" || falhar "sem-san's CN is not $1"
openssl x509 -in "$d/ec-p256.crt" -noout -text | grep -q "NIST CURVE: P-256" || falhar "ec-p256 has no P-256 key"
e_ca() { openssl x509 -in "$d/$1.crt" -noout -ext basicConstraints 2>/dev/null | grep -q "CA:TRUE"; }
for c in valido outro-nome assinatura-sha1 rsa-1024 sem-san ec-p256 curinga folha-ca-antiga; do ! e_ca "$c" || falhar "$c is a CA"; done
e_ca folha-ca || falhar "folha-ca is not a CA"
# The old extension, critical, subject type CA (the bit string 07 80).
antiga() { openssl asn1parse -in "$d/$1.crt" | tr -d ' ' | grep -A2 ':2.5.29.10$' | tr -d '\n'; }
[[ $(antiga folha-ca-antiga) == *BOOLEAN:255*'[HEXDUMP]:300403020780'* ]] ||
  falhar "folha-ca-antiga has no critical 2.5.29.10 with subject type CA"
for c in valido folha-ca; do [ -z "$(antiga "$c")" ] || falhar "$c has the old basic constraints"; done
for c in valido assinatura-sha1 sem-san folha-ca folha-ca-antiga; do
  openssl x509 -in "$d/$c.crt" -noout -text | grep -q "Public-Key: (2048 bit)" || falhar "$c's key is not RSA 2048"
done
for c in valido rsa-1024 sem-san ec-p256 folha-ca folha-ca-antiga; do
  openssl x509 -in "$d/$c.crt" -noout -text | grep -q "Signature Algorithm: sha256WithRSAEncryption" ||
    falhar "$c is not signed with SHA-256"
done
[ -f "$d/ca.reg" ] && grep -q "Certificates\\\\$(cat "$d/ca.sha1")]" "$d/ca.reg" ||
  { echo "FAIL ca.reg does not name the CA's SHA-1"; falhas=$((falhas + 1)); }
exit $falhas
