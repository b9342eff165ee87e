#!/bin/bash
# The download of packages of 16, 64 and 256 MiB from the local server
# inside one isolated host: for each, the bare WinHTTP transfer of the same
# answer, base64 -d | md5sum on the same data, our download, and its peak
# memory.
#   bench-download.sh BUILD BENCH_EXE SERVER_COMMAND...
set -eu
build=$(realpath "$1"); exe=$2; shift 2
raiz=$(realpath "$(dirname "$0")/../..")
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT

servidor="$*"
comandos=""
for mib in 16 64 256; do
  pacote=$trabalho/pacote$mib.zip
  head -c $((mib * 1024 * 1024)) /dev/urandom > "$pacote"
  base64 -w0 "$pacote" > "$trabalho/pacote$mib.b64"
  inicio=$(date +%s%N)
  base64 -d "$trabalho/pacote$mib.b64" | md5sum > /dev/null
  fim=$(date +%s%N)
  rm -f "$trabalho/pacote$mib.b64"
  segundos=$(awk -v ns=$((fim - inicio)) 'BEGIN { printf "%.3f", ns / 1e9 }')
  servidor="$servidor --arquivo /bench/pacote$mib.zip=$pacote"
  comandos="$comandos wine64 '$exe' /bench/pacote$mib.zip $segundos &&"
done

echo "== client under Wine (isolated host, HTTPS from the local server)"
"$raiz/tools/hospedeiro/hospedeiro.sh" --build "$build" --ca \
  --servidor "$servidor" --porta 443 \
  -- bash -c "$comandos true"
