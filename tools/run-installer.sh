#!/bin/bash
# Builds the 64-bit installer and starts it under Wine, in the build tree's
# own prefix and on its own virtual display.
set -eu
cd "$(dirname "$0")/.."
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)"
b=build/win64
echo "starting the installer (close its window to end)"
# The setup package's three parameters: its folder, the launch code, a third.
[ $# -gt 0 ] || set -- 'C:\' "$(sed -n 's/^CODIGO_LANCAMENTO:STRING=//p' "$b/CMakeCache.txt")" x
status=0
cmake/wine-env.sh "$b" run "$b/bin/InstaladorTellurYvo.exe" "$@" || status=$?
echo "log: $b/wineprefix/drive_c/ProgramData/TELLUR/INSTALADORTELLURYVO.LOG"
cmake/wine-env.sh "$b" cleanup
exit $status
