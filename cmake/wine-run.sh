#!/bin/bash
# CTest's emulator for the Windows builds: wine-run.sh BUILD EXE [ARGS...]
exec "$(dirname "$0")/wine-env.sh" "$1" run "${@:2}"
