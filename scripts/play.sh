#!/usr/bin/env bash
# Plays the demo game: installs the game's missing Debian packages, builds an
# optimised Application and the demo generator in build-play/, writes the
# demo game into build-play/demo-game/ and runs the game there.
set -euo pipefail
cd "$(dirname "$0")/.."

# A local display (":N") must have its server's socket; any other name is
# left to the window system.
has_display() {
  [ -n "${DISPLAY:-}" ] || return 1
  case "$DISPLAY" in
    :*)
      local number=${DISPLAY#:}
      number=${number%%.*}
      [ -S "/tmp/.X11-unix/X$number" ]
      ;;
    *) return 0 ;;
  esac
}

if ! has_display; then
  echo "play: no display to open the game's window on (DISPLAY is '${DISPLAY:-}'); run it from a desktop session" >&2
  exit 1
fi

source scripts/game-packages.sh
bash scripts/install-packages.sh "${game_packages[@]}"

cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF >/dev/null
cmake --build build-play --target Application make_demo
build-play/demo/make_demo build-play/demo-game >/dev/null
cd build-play/demo-game
exec ../Application
