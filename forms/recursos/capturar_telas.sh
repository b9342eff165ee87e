#!/bin/bash
# Redraws the README's pictures of the two windows from a real run of the
# built installer under Wine, on the private display of an isolated test
# host (as root, after a win64 build):
#   bash forms/recursos/capturar_telas.sh [BUILD]      (default build/win64)
# Writes forms/recursos/capturas/{principal_telluryvo,principal_kologin,mensagem}.png.
set -eu
aqui=$(cd "$(dirname "$0")" && pwd)
raiz=$(cd "$aqui/../.." && pwd)

if [ "${1:-}" != "--dentro" ]; then
  build=$(realpath "${1:-$raiz/build/win64}")
  codigo=$(sed -n 's/^CODIGO_LANCAMENTO:STRING=//p' "$build/CMakeCache.txt")
  "$raiz/tools/hospedeiro/hospedeiro.sh" --build "$build" --preparar >/dev/null
  exec "$raiz/tools/hospedeiro/hospedeiro.sh" --build "$build" --wine --tela -- \
    bash "$aqui/capturar_telas.sh" --dentro "$build/bin/InstaladorTellurYvo.exe" "$codigo" "$aqui/capturas"
fi

exe=$2; codigo=$3; saida=$4
mkdir -p "$saida"
janela() {
  local w
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  echo "no window $1" >&2; return 1
}
# The main window's rectangle of the screen, the see-through corners (the
# black root behind them) made transparent.
capturar() {
  local w; w=$(janela Instalador)
  sleep 1.5
  eval "$(xdotool getwindowgeometry --shell "$w")"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$1.tmp.png"
  convert "$1.tmp.png" -alpha set -fuzz 0 -fill none \
    -draw "color 0,0 floodfill" -draw "color $((WIDTH - 1)),0 floodfill" \
    -draw "color 0,$((HEIGHT - 1)) floodfill" -draw "color $((WIDTH - 1)),$((HEIGHT - 1)) floodfill" \
    -define png:exclude-chunks=date,time -strip "$1"
  rm -f "$1.tmp.png"
}
fechar() {  # the close image, then the end of the process
  local w; w=$(janela Instalador)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove $((X + 435)) $((Y + 25)) sleep 0.2 click 1
  wait "$1" || true
}

wine64 "$exe" 'C:\Setup' "$codigo" x </dev/null >/dev/null 2>&1 &
p=$!
capturar "$saida/principal_telluryvo.png"
fechar $p

# Without the launch parameters: the message that names the setup program.
wine64 "$exe" </dev/null >/dev/null 2>&1 &
p=$!
janela frmMensagem >/dev/null
xdotool mousemove 5 5
capturar "$saida/mensagem.png"
w=$(janela frmMensagem)
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 55)) sleep 0.2 click 1
wait $p || true

wine64 "$exe" 'C:\Setup' "$codigo" KOLOGIN </dev/null >/dev/null 2>&1 &
p=$!
capturar "$saida/principal_kologin.png"
fechar $p
ls -l "$saida"
