#!/bin/bash
# The installer as a real process under Wine, on the private display of an
# isolated test host (WINEPREFIX and DISPLAY set by the host), driven with
# real mouse clicks through the X server.
#   janelas_processo.sh CASE INSTALLER.EXE LAUNCH-CODE
# CASE: regra | modo | segunda | sem_biblioteca
set -u
caso=$1; exe=$2; codigo=$3
log="$WINEPREFIX/drive_c/ProgramData/TELLUR/INSTALADORTELLURYVO.LOG"
falhas=0
falhar() { echo "FAIL: $*"; falhas=$((falhas + 1)); }
tem() { grep -qF -- "$1" "$log" || falhar "log lacks [$1]"; }

# The id of the visible top-level window of that name, once it shows.
janela() {
  local w
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
geometria() {  # sets X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1")"
}
clicar() { xdotool mousemove --sync "$1" "$2" click 1; }
# A click on the message window's OK image: centred, 79 above the bottom.
clicar_ok() {
  local w; w=$(janela frmMensagem) || { falhar "no message window"; return 1; }
  geometria "$w"
  clicar $((X + WIDTH / 2)) $((Y + HEIGHT - 79 + 24))
}
# A click on the main window's close image.
clicar_x() {
  local w; w=$(janela Instalador) || { falhar "no main window"; return 1; }
  geometria "$w"
  clicar $((X + 425 + 10)) $((Y + 15 + 10))
}
pixel() {  # R,G,B of one screen pixel
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}
# True once the screen pixel shows R,G,B (10 s at most).
esperar_pixel() {
  for _ in $(seq 100); do [ "$(pixel "$1" "$2")" = "$3" ] && return 0; sleep 0.1; done
  return 1
}
# True once the log holds the line (30 s at most).
esperar_linha() {
  for _ in $(seq 300); do grep -qF -- "$1" "$log" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
esperar_fim() {  # pid: true once the process has ended (30 s at most)
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || { wait "$1"; return 0; }; sleep 0.1; done
  return 1
}
iniciar() { wine64 "$exe" "$@" </dev/null >/dev/null 2>&1 & pid=$!; }

# One refused start: centred window, the message, the stop line at the end.
recusado() {
  local texto=$1; shift
  : > "$log" 2>/dev/null || true
  iniciar "$@"
  local w; w=$(janela frmMensagem) || { falhar "[$*]: no message window"; kill "$pid"; return; }
  local p; p=$(janela Instalador)
  geometria "$p"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "282,200,461,368" ] || falhar "[$*]: main window at $X,$Y ${WIDTH}x$HEIGHT, not centred"
  esperar_linha "mensagem[$texto] TfrmMensagem.Mostrar_Mensagem"
  tem "mensagem[$texto] TfrmMensagem.Mostrar_Mensagem"
  clicar_ok
  esperar_fim "$pid" || { falhar "[$*]: did not end"; kill "$pid"; return; }
  # The stop line ends the run; only the launch rule's own last line follows.
  tail -3 "$log" | head -1 | grep -q "STOP INSTALADORTELLURYVO.EXE" || falhar "[$*]: no stop line at the end"
  tail -1 "$log" | grep -q "FINAL TfrmPrin::FormShow" || falhar "[$*]: the launch rule did not end"
  tem "result=1 em TfrmMensagem::Mostrar_Mensagem"
  tem "ParamCount=$# em TfrmPrin::FormShow"
  if [ $# -ge 2 ]; then
    tem "ParamStr(2)[] em TfrmPrin::FormCreate"
    grep -qF -- "$2" "$log" && falhar "[$*]: the second parameter reached the log"
  fi
  return 0
}

case $caso in
  regra)
    recusado "Execute o SetupTellurYvo.exe"
    recusado "Execute o SetupTellurYvo.exe" 'C:\Setup' "$codigo"
    recusado "Execute o SetupTellurYvo.exe" 'C:\Setup' "$codigo" x y
    recusado "Execute o SetupTellurYvo.exe" 'C:\Setup' "1${codigo}" x
    recusado "Execute o SetupTellurYvo.exe" 'C:\Setup' "${codigo,,}X" x
    # The launch code never reaches the log, nor the error log.
    grep -rqF -- "$codigo" "$WINEPREFIX/drive_c/ProgramData/TELLUR/" && falhar "the launch code is in a log"
    ;;
  modo)
    # "kologin" in any parameter selects the client firm's mode...
    : > "$log" 2>/dev/null || true
    iniciar 'C:\Setup' "$codigo" kologin
    w=$(janela Instalador) || falhar "no main window"
    geometria "$w"
    esperar_pixel $((X + 230)) $((Y + 120)) "115,42,142" || falhar "surface not purple: $(pixel $((X + 230)) $((Y + 120)))"
    [ "$(pixel $((X + 1)) $((Y + 1)))" = "0,0,0" ] || falhar "corner not see-through"
    tem "EH_KO_U=TRUE em TfrmPrin::FormCreate"
    tem "ParamStr(3)[kologin] em TfrmPrin::FormCreate"
    # Written twice: by the parameter and by the write-back of every start.
    [ "$(grep -c 'Gravada chave\[EH_KO_U\]' "$log")" = 2 ] || falhar "EH_KO_U not written twice"
    clicar_x
    esperar_fim "$pid" || { falhar "did not close"; kill "$pid"; }
    # ...and the next start keeps it.
    recusado "Execute o SetupKoLogin.exe"
    tem "EH_KO_U=TRUE em TfrmPrin::FormCreate"
    recusado "Execute o SetupKoLogin.exe" KOLOGIN
    ;;
  agente)
    : > "$log" 2>/dev/null || true
    iniciar 'C:\Setup' "$codigo" x
    w=$(janela Instalador) || falhar "no main window"
    geometria "$w"
    esperar_pixel $((X + 230)) $((Y + 120)) "242,101,34" || falhar "surface not orange: $(pixel $((X + 230)) $((Y + 120)))"
    [ "$(pixel $((X + 458)) $((Y + 365)))" = "0,0,0" ] || falhar "corner not see-through"
    tem "EH_KO_U=FALSE em TfrmPrin::FormCreate"
    tem "FINAL TfrmPrin::FormShow"
    clicar_x
    esperar_fim "$pid" || { falhar "did not close"; kill "$pid"; }
    tail -2 "$log" | grep -q "STOP INSTALADORTELLURYVO.EXE" || falhar "no stop line at the end"
    ;;
  segunda)
    : > "$log" 2>/dev/null || true
    iniciar 'C:\Setup' "$codigo" x
    primeira=$pid
    janela Instalador >/dev/null || falhar "no main window"
    wine64 "$exe" 'C:\Setup' "$codigo" x </dev/null >/dev/null 2>&1 &
    segunda=$!
    esperar_fim "$segunda" || { falhar "the second instance did not end"; kill "$segunda"; }
    tem "Ja_Executando em TfrmPrin.FormCreate"
    tem "FINAL TfrmPrin.FormCreate"
    # The second creation stops at the check: no banner, no mode written,
    # never shown, no stop line.
    [ "$(grep -c 'FINAL TfrmPrin.FormCreate' "$log")" = 1 ] || falhar "the second creation ran on after the check"
    [ "$(grep -c 'START INSTALADORTELLURYVO.EXE' "$log")" = 1 ] || falhar "the second instance wrote a banner"
    [ "$(grep -c 'Gravada chave\[EH_KO_U\]' "$log")" = 1 ] || falhar "the second instance wrote the mode"
    esperar_linha "FINAL TfrmPrin::FormShow"
    [ "$(grep -c 'FINAL TfrmPrin::FormShow' "$log")" = 1 ] || falhar "the second instance was shown"
    grep -q "STOP INSTALADORTELLURYVO.EXE" "$log" && falhar "a stop line while the first instance runs"
    kill -0 "$primeira" 2>/dev/null || falhar "the first instance ended"
    [ "$(xdotool search --onlyvisible --name '^Instalador$' | wc -l)" = 1 ] || falhar "more than one main window"
    pid=$primeira
    clicar_x
    esperar_fim "$pid" || { falhar "did not close"; kill "$pid"; }
    ;;
  sem_biblioteca)
    pasta="$WINEPREFIX/drive_c/sem_biblioteca"
    mkdir -p "$pasta" && cp "$exe" "$pasta/"
    exe="$pasta/$(basename "$exe")"
    : > "$log" 2>/dev/null || true
    iniciar 'C:\Setup' "$codigo" x
    janela Instalador >/dev/null || falhar "no main window"
    esperar_linha "FINAL TfrmPrin::FormShow"
    tem "ERRO ao Carregar_Cifrador32_DLL !!!! em FormCreate"
    tem "InitAES_uD_AES=FALSE em FormCreate"
    tem "FINAL TfrmPrin.FormCreate"
    tem "FINAL TfrmPrin::FormShow"
    clicar_x
    esperar_fim "$pid" || { falhar "did not close"; kill "$pid"; }
    tail -2 "$log" | grep -q "STOP INSTALADORTELLURYVO.EXE" || falhar "no stop line at the end"
    ;;
  *) echo "unknown case $caso"; exit 2 ;;
esac
if [ "$falhas" -gt 0 ]; then
  echo "--- log"; cut -c1-220 "$log" | tail -60
  exit 1
fi
echo "ok: $caso"
