#!/usr/bin/env bash
# Installs the Debian packages the engine needs to build, test and run,
# skipping those already present. Run as root, or it lists what to install.
set -euo pipefail
bash "$(dirname "$0")/setup-cross.sh"

packages=(
  build-essential cmake ninja-build pkg-config clang-14 libclang-rt-14-dev
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libpng-dev libjpeg-dev zlib1g-dev
  liblua5.1-0-dev libopenal-dev libalut-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick curl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages; install them as root with:" >&2
  echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
