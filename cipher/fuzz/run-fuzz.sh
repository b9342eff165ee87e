#!/bin/bash
# Runs the file fuzzer for a bounded time from a fresh corpus seeded with
# valid files of both formats (made with the openssl command line, which
# pads as the PKCS7 format does).
#   run-fuzz.sh FUZZER WORKDIR SECONDS
set -eu
fuzzer=$1 work=$2 seconds=$3
rm -rf "$work"
mkdir -p "$work/corpus"
key=0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20
iv=a0a1a2a3a4a5a6a7a8a9aaabacadaeaf
i=0
for size in 0 5 16 100 4096 70000; do
  head -c "$size" /dev/urandom > "$work/plain"
  for mode in ecb cbc; do
    if [ $mode = ecb ]; then m=0 ivarg=(); else m=2 ivarg=(-iv $iv); fi
    # PKCS7 format: control byte with bit 0 set, two BufLen bytes, the file.
    { printf "\\x$(printf %02x $((1 | m)))\\xff\\xff"
      openssl enc -aes-256-$mode -K $key "${ivarg[@]}" -in "$work/plain"; } > "$work/corpus/p$((i++))"
    # Header format: the pad count, then the zero-padded body without padding of its own.
    pad=$(( (16 - size % 16) % 16 ))
    { printf "\\x$(printf %02x $m)\\x01\\x20\\x$(printf %02x $pad)"
      { cat "$work/plain"; head -c $pad /dev/zero; } | openssl enc -aes-256-$mode -K $key "${ivarg[@]}" -nopad; } \
      > "$work/corpus/h$((i++))"
  done
done
rm -f "$work/plain"
cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -max_len=140000 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus
