#!/bin/bash
# One whole installation to watch: builds what is missing, makes an isolated
# test host (tools/hospedeiro) with the bundled installation server, starts
# the 64-bit installer with the setup package's three parameters, types a
# demonstration user and password, clicks Install, answers the messages and
# prints the steps, then what was installed. Exit code 0 on success; 1 with
# the support code otherwise.
#   --modo SWITCH    a switch of the installation server (tools/servidor), to
#                    watch a failure path; repeatable (e.g. --modo monitor_parado,
#                    --modo status_nok@srvtelluryvo.zip); an unknown one, or one
#                    written wrongly (lento=abc, status_nok@), is refused
#   --a-mao          the installer on your own display ($DISPLAY), for you to
#                    drive by hand (user maria.souza, password Girassol#2026)
# Needs root (the host's namespaces). Screenshots and the log land in
# build/win64/instalacao/capturas/.
set -eu
cd "$(dirname "$0")/.."
modos=(); nomes_modos=(); a_mao=0
while [ $# -gt 0 ]; do
  case $1 in
    --modo) [ $# -ge 2 ] || { echo "--modo needs a value" >&2; exit 2; }
            modos+=(--modo "$2"); nomes_modos+=("$2"); shift 2 ;;
    --a-mao) a_mao=1; shift ;;
    # The comment block at the top, alone.
    -h|--help) awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
if [ ${#nomes_modos[@]} -gt 0 ]; then
  recusa=$(python3 -c 'import sys; sys.path.insert(0, "tools/servidor"); import servidor
print(servidor.recusa_de_modos(sys.argv[1:]))' "${nomes_modos[@]}") || exit 2
  [ -z "$recusa" ] || { echo "run-installer.sh: $recusa" >&2; exit 2; }
fi
if [ "$(id -u)" != 0 ]; then
  echo "run-installer.sh: the isolated test host needs root" >&2
  exit 77
fi
if [ $a_mao = 1 ] && [ -z "${DISPLAY:-}" ]; then
  echo "run-installer.sh: --a-mao needs DISPLAY" >&2
  exit 2
fi

b=build/win64
echo "=== building what is missing ($b)"
mkdir -p "$b"
cmake --preset win64 >"$b.configure.log" 2>&1 || { cat "$b.configure.log"; exit 1; }
cmake --build --preset win64 -j "${JOBS:-$(nproc)}" --target InstaladorTellurYvo cifrador sonda_instalacao agente_fixtures ty_tls sessao_hospedeiro \
  >"$b.build.log" 2>&1 || { tail -n 40 "$b.build.log"; exit 1; }

capturas=$PWD/$b/instalacao/capturas
rm -rf "$capturas"
mkdir -p "$capturas"
tela=(--tela)
[ $a_mao = 1 ] && tela=()
echo "=== making the test host ESTACAO07 with the installation server"
status=0
TY_TELA_PROPRIA=${DISPLAY:-} tools/hospedeiro/hospedeiro.sh --build "$b" --nome ESTACAO07 \
  --mac 00:1a:2b:3c:4d:5e --ca "${tela[@]}" \
  --servidor "$(cat "$b/instalacao/servidor.txt")" --porta 443 --porta 80 -- \
  python3 tools/instalacao/demonstracao.py --build "$b" --sonda "$(cat "$b/instalacao/sonda.txt")" \
    --capturas "$capturas" "${modos[@]}" $([ $a_mao = 1 ] && echo --a-mao) || status=$?
exit $status
