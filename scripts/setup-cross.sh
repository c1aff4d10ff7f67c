#!/usr/bin/env bash
# Installs what the Windows and Linux i386 builds need: the mingw-w64 cross
# compilers (posix thread model), wine64, qemu-user, the multilib compilers and
# the i386 development libraries. Run as root (scripts/setup.sh calls it), or
# it lists what to install.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 dpkg-dev
  gcc-multilib g++-multilib qemu-user
  freeglut3-dev:i386 libglu1-mesa-dev:i386 libgl1-mesa-dri:i386 libpng-dev:i386
  libjpeg-dev:i386 zlib1g-dev:i386 liblua5.1-0-dev:i386 libopenal-dev:i386
  libgtest-dev:i386 libgmock-dev:i386
  # Run-time library only: libalut-dev:i386 would replace the 64-bit one.
  libalut0:i386
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages for the Windows and i386 builds; install them as root with:" >&2
  echo "  dpkg --add-architecture i386 && apt-get update" >&2
  echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
