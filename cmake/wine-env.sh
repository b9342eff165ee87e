#!/bin/bash
# The Wine prefix and X display that one build tree owns.
#   wine-env.sh BUILD setup      create the prefix and display (once), keep the wineserver up
#   wine-env.sh BUILD cleanup    stop the wineserver and the display
#   wine-env.sh BUILD run EXE..  run a Windows program inside them
# Sourcing it with BUILD set gives ty_wine_env and ty_wine_ensure.
set -u

ty_wine_env() {
  export WINEPREFIX="$1/wineprefix" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=" PATH="/usr/lib/wine:$PATH"
  [ -f "$1/wine-display" ] && export DISPLAY="$(cat "$1/wine-display")"
  return 0
}

ty_wine_ensure() {
  local b=$1
  mkdir -p "$b"
  (
    flock 9
    if [ ! -f "$b/wine-display" ] || ! kill -0 "$(cat "$b/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
      local fdfile; fdfile=$(mktemp)
      Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$fdfile" 9>&- </dev/null >/dev/null 2>&1 &
      echo $! > "$b/xvfb.pid"
      for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
      echo ":$(tr -d '[:space:]' < "$fdfile")" > "$b/wine-display"
      rm -f "$fdfile"
    fi
    if [ ! -f "$b/wineprefix/.ready" ]; then
      ( unset DISPLAY; ty_wine_env "$b"; unset DISPLAY
        wineboot --init </dev/null >/dev/null 2>&1 9>&-; wineserver -w 9>&- )
      touch "$b/wineprefix/.ready"
    fi
    # A persistent wineserver makes each program start in a fraction of a
    # second. Whoever starts a Wine process hands it its Unix output (stderr
    # at least), so the session's own processes must not be started by a
    # program whose output someone reads to its end (CTest): they would hold
    # it open until the session ends. When the session is new, start them
    # here with our output closed, under the lock, before any program runs:
    #  - services, devices: by the first Wine program (cmd below);
    #  - the desktop (explorer.exe /desktop): by the first window any program
    #    makes (rundll32 makes one); it closes a second after its last
    #    program ends, so the next window would start it again: a keeper
    #    that waits for input that never comes holds it open until
    #    `wine-env.sh BUILD cleanup` (or `wineserver -k`).
    ( ty_wine_env "$b"
      if wineserver -p30 </dev/null >/dev/null 2>&1; then
        rm -f "$b/wine-manter"; mkfifo "$b/wine-manter"
        # <> opens the FIFO for reading and writing: the read never ends.
        setsid wine64 cmd /c "set /p x=" <>"$b/wine-manter" >/dev/null 2>&1 &
        wine64 cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
        # The keeper runs (it holds the desktop) before the desktop starts.
        local p
        for _ in $(seq 100); do
          for p in $(pgrep -f "cmd.exe /c set /p x="); do
            tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && break 2
          done
          sleep 0.1
        done
        wine64 rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
      fi ) 9>&-
  ) 9>"$b/wine.lock"
  ty_wine_env "$b"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  # Wine runs here without its preloader: the C heap of each Wine process
  # starts at a random place in the gigabyte above the loader (0x7d000000),
  # where the page of Windows' shared user data (0x7ffe0000) must go, and
  # about one start in several thousand fails ("failed to map the shared
  # user data"), with no output. Without address randomization the heap
  # starts right after the loader; every process started from here keeps it.
  if [ $((0x$(cat /proc/self/personality) & 0x40000)) = 0 ]; then
    exec setarch "$(uname -m)" --addr-no-randomize bash "$0" "$@"
  fi
  b=$(realpath -m "$1"); cmd=$2; shift 2
  case $cmd in
    setup)
      ty_wine_ensure "$b"
      echo "wine prefix $WINEPREFIX on display $DISPLAY" ;;
    cleanup)
      ty_wine_env "$b"
      wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
      [ -f "$b/xvfb.pid" ] && kill "$(cat "$b/xvfb.pid")" 2>/dev/null
      rm -f "$b/xvfb.pid" "$b/wine-display" "$b/wine-manter"
      echo "wine stopped" ;;
    run)
      ty_wine_ensure "$b"
      # A program that Wine could not start, or that something ended, leaves
      # no output of its own: Wine's errors and the exit code tell what came
      # of it, beside the output of a test that failed.
      WINEDEBUG=-all,err+all wine64 "$@"
      rc=$?
      [ $rc = 0 ] || echo "wine-env.sh: $1 ended with exit code $rc" >&2
      exit $rc ;;
    *) echo "usage: $0 BUILD setup|cleanup|run EXE [ARGS...]" >&2; exit 2 ;;
  esac
fi
