#!/bin/bash
# Installs what a fresh Debian 12 machine lacks to build and test everything.
# Run as root; safe to run again.
set -eu
packages=(
  cmake make python3 openssl zip unzip libarchive-tools xdotool imagemagick fonts-noto-core
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine64 xvfb xauth x11-utils
  googletest libgtest-dev libgmock-dev nlohmann-json3-dev
  g++ clang libclang-rt-14-dev zlib1g-dev libssl-dev python3-cryptography
  iproute2 util-linux mount procps
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another apt or dpkg (an unattended upgrade, a second set-up) may hold the
  # package lock: wait for it, up to 10 minutes, rather than fail at once.
  lock=(-o DPkg::Lock::Timeout=600)
  apt-get "${lock[@]}" update -qq
  apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "set-up complete"
