#!/bin/bash
# When the command in a host fails, the runner shows its servers' commands:
# never with the access keys, string key or token they were given.
#   sem_segredos_test.sh HOSPEDEIRO.SH BUILD_DIR
set -u
saida=$(bash "$1" --build "$2" \
  --servidor "true --https 443 --conta conta_v2=SEGREDO-A1 --chave-string SEGREDO-B2 --token=SEGREDO-C3 --http 80" \
  -- false 2>&1)
rc=$?
[ $rc = 77 ] && exit 77   # no root: no host
falhas=0
falhar() { echo "FAIL $*"; falhas=$((falhas + 1)); }
[ $rc = 1 ] || falhar "exit code $rc, not the command's 1"
grep -q -- "--- server 0: true --https 443 --conta conta_v2=(hidden) --chave-string (hidden) --token=(hidden) --http 80" <<<"$saida" ||
  falhar "the server's command, its secrets hidden, is not shown"
! grep -q "SEGREDO" <<<"$saida" || falhar "a secret is shown"
[ $falhas = 0 ] || printf '%s\n' "$saida"
exit $falhas
