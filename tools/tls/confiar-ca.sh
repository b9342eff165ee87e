#!/bin/bash
# Trusts the test CA inside one Wine prefix only (its machine Root store):
#   confiar-ca.sh PREFIX TLS_DIR
# Run it while no wineserver runs for PREFIX (the import starts one and waits
# for it to write the registry), or pass --servidor-ativo when the caller
# keeps a wineserver of its own running for PREFIX, as the test host does.
set -eu
ativo=0
[ "${1:-}" = --servidor-ativo ] && { ativo=1; shift; }
[ $# -eq 2 ] || { echo "usage: $0 [--servidor-ativo] PREFIX TLS_DIR" >&2; exit 2; }
WINEPREFIX=$(realpath "$1")
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all PATH="/usr/lib/wine:$PATH"
[ -f "$2/ca.reg" ] || { echo "$0: no $2/ca.reg (run gerar-certificados.sh)" >&2; exit 1; }
wine64 reg import "$(realpath "$2/ca.reg")" </dev/null >/dev/null 2>&1 ||
  { echo "$0: reg import into $WINEPREFIX failed" >&2; exit 1; }
wine64 reg query "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$(cat "$2/ca.sha1")" \
  </dev/null >/dev/null 2>&1 || { echo "$0: the CA is not in the Root store of $WINEPREFIX" >&2; exit 1; }
[ $ativo = 1 ] || wineserver -w
