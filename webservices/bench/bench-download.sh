#!/bin/bash
# The download of a 64 MiB package from the local server inside an isolated
# host: time and peak memory of the client, beside the time that base64 -d
# and md5sum take for the same data.
#   bench-download.sh BUILD BENCH_EXE SERVER_COMMAND...
set -eu
build=$(realpath "$1"); exe=$2; shift 2
raiz=$(realpath "$(dirname "$0")/../..")
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
pacote=$trabalho/pacote.zip
head -c $((64 * 1024 * 1024)) /dev/urandom > "$pacote"

echo "== client under Wine (isolated host, HTTPS from the local server)"
"$raiz/tools/hospedeiro/hospedeiro.sh" --build "$build" --ca \
  --servidor "$* --arquivo /bench/pacote.zip=$pacote" --porta 443 \
  -- wine64 "$exe" /bench/pacote.zip

echo "== base64 -d | md5sum on the same data"
base64 -w0 "$pacote" > "$trabalho/pacote.b64"
inicio=$(date +%s%N)
base64 -d "$trabalho/pacote.b64" | md5sum > /dev/null
fim=$(date +%s%N)
awk -v ns=$((fim - inicio)) 'BEGIN { printf "decode and MD5 time       %.2f s\n", ns / 1e9 }'
