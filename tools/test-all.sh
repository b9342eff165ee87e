#!/bin/bash
# Configures, builds and tests the three presets: native (portable code with
# sanitizers), win64 (every Windows test under Wine) and win32 (built and
# checked statically: 32-bit programs cannot run on these machines).
set -u
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
status=0
for preset in native win32 win64; do
  echo "=== $preset: configure and build"
  if ! { cmake --preset "$preset" -DTY_WERROR=ON >"build-$preset.log" 2>&1 &&
         cmake --build --preset "$preset" -j "$jobs" >>"build-$preset.log" 2>&1; }; then
    tail -n 60 "build-$preset.log"
    echo "=== $preset: build FAILED"
    status=1
    continue
  fi
done
[ $status = 0 ] || exit $status
for preset in native win32 win64; do
  echo "=== $preset: tests"
  ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
