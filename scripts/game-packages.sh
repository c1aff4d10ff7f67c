# Sourced by the scripts: the Debian packages the game itself needs to build
# and run (compiler, build tools, window, pictures, script, sound).
game_packages=(
  build-essential cmake ninja-build pkg-config
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libpng-dev libjpeg-dev zlib1g-dev
  liblua5.1-0-dev libopenal-dev libalut-dev
)
