#!/bin/bash
# Builds the 64-bit installer and starts it under Wine, in the build tree's
# own prefix and on its own virtual display.
set -eu
cd "$(dirname "$0")/.."
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target InstaladorTellurYvo
b=build/win64
echo "starting the installer (close its window to end)"
cmake/wine-env.sh "$b" run "$b/bin/InstaladorTellurYvo.exe" "$@"
cmake/wine-env.sh "$b" cleanup
