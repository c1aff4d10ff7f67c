#!/usr/bin/env bash
# Installs what the Windows and Linux i386 builds need: the mingw-w64 cross
# compilers (posix thread model), wine64, qemu-user, the multilib compilers and
# the i386 development libraries. Run as root (scripts/setup.sh calls it), or
# it lists what to install. scripts/setup.sh installs the machine's own
# packages first, so an :i386 copy never stands in for a missing native one.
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

bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
