#!/bin/bash
# Draws the windows' pictures (ImageMagick) into this folder; the PNGs are
# committed and embedded in the executable by recursos.rc. Run it after a
# change: bash forms/recursos/desenhar.sh
set -eu
cd "$(dirname "$0")"
BOLD=fontes/NotoSans-Bold.ttf
REGULAR=fontes/NotoSans-Regular.ttf
ROXO='#732A8E'
BRANCO='#FFFFFF'
# PNG without time stamps, so that a redraw of the same picture is the same file.
png() {
  local saida=${@: -1}
  convert "${@:1:$#-1}" -define png:exclude-chunks=date,time -strip PNG32:"$saida"
}

# Main window background, 399 x 308, at (30, 30) of the window: the white
# frames of the two fields (the fields stand at window (58,162) and
# (58,209), 345 x 26) and the frame of the install button (44,260).
png -size 399x308 xc:none \
  -fill "$BRANCO" -stroke none \
  -draw "roundrectangle 20,127 380,162 9,9" \
  -draw "roundrectangle 20,174 380,209 9,9" \
  -fill none -stroke "$BRANCO" -strokewidth 2 \
  -draw "roundrectangle 9,225 389,281 14,14" \
  -stroke "#FFFFFF80" -strokewidth 1 -draw "line 60,104 338,104" \
  -stroke none -fill "$BRANCO" -font "$REGULAR" -pointsize 13 -gravity north \
  -annotate +0+50 "Entre com seu usuário e senha" -annotate +0+72 "para instalar o agente" \
  prin_fundo.png

# Install button, 373 x 46.
png -size 373x46 xc:none \
  -fill "$BRANCO" -stroke none -draw "roundrectangle 0,0 372,45 10,10" \
  -font "$BOLD" -pointsize 20 -fill "$ROXO" -gravity center -annotate +0+0 "Instalar" \
  prin_instalar.png

# Close cross, 21 x 21, white over transparency.
png -size 21x21 xc:none \
  -fill none -stroke "$BRANCO" -strokewidth 3 \
  -draw "line 4,4 16,16" -draw "line 16,4 4,16" \
  prin_x.png

# Message buttons, 155 x 49.
for par in "OK:msg_ok" "Sim:msg_sim" "Não:msg_nao"; do
  texto=${par%%:*}; arquivo=${par#*:}
  png -size 155x49 xc:none \
    -fill "$BRANCO" -stroke none -draw "roundrectangle 1,1 153,47 12,12" \
    -font "$BOLD" -pointsize 20 -fill "$ROXO" -gravity center -annotate +0+0 "$texto" \
    "$arquivo.png"
done

# Message window's background picture, 1332 x 650 (kept hidden by the window).
convert -size 650x1332 gradient:'#F7962D-#732A8E' -rotate 90 -colors 32 \
  -define png:exclude-chunks=date,time -strip PNG8:msg_fundo.png
