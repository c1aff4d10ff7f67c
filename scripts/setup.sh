#!/usr/bin/env bash
# Installs the Debian packages the engine needs to build, test and run,
# skipping those already present. Run as root, or it lists what to install.
set -euo pipefail
here="$(dirname "$0")"
source "$here/game-packages.sh"

packages=(
  "${game_packages[@]}"
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick curl python3
)
bash "$here/install-packages.sh" "${packages[@]}"
bash "$here/setup-cross.sh"
