#!/bin/bash
# fuzz_zip.sh FUZZER WORK_CORPUS SEEDS SECONDS: runs the fuzzer for a bounded
# time over a fresh copy of its work corpus, seeded with the sample archives.
set -eu
fuzzer=$1 corpus=$2 sementes=$3 segundos=$4
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$sementes"/*.zip "$corpus"/
exec "$fuzzer" -max_total_time="$segundos" -max_len=300000 -rss_limit_mb=1024 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$corpus.falha-" "$corpus"
