#!/usr/bin/env bash
# Cross-builds the libraries the Windows program links (Lua 5.1, zlib, libpng,
# libjpeg, freeglut, GLEW; OpenAL and ALUT when their sources can be fetched)
# from Debian's source packages, for 64-bit and 32-bit Windows, into a cache
# outside the source tree. A finished cache is reused as it is.
#
# Budget: a cold build of every library for both targets within 20 minutes;
# with the cache present this script returns at once.
#
# Usage: windows-libraries.sh            prints the cache folder on its last line
# Env:   KELVANE_WINDOWS_CACHE           the cache (default: the user's cache folder)
set -euo pipefail

cache=${KELVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvane-windows}
# Raise when a recipe below changes: the cache is rebuilt from scratch.
recipe=1
# Every core in CI; 4 on a machine shared with other builds.
jobs=${KELVANE_WINDOWS_JOBS:-$([ "${CI:-}" = true ] && nproc || echo 4)}
targets=(x86_64 i686)

done_stamp() { echo "$cache/$1/.built-$recipe"; }

all_built=1
for arch in "${targets[@]}"; do
  [ -e "$(done_stamp "$arch")" ] || all_built=0
done
if [ "$all_built" = 1 ]; then
  echo "$cache"
  exit 0
fi

log() { echo "-- windows libraries: $*" >&2; }

# ---- sources, fetched once with a private apt configuration ----

fetch_sources() {
  local apt="$cache/apt" sources="$cache/sources"
  [ -e "$sources/.fetched-$recipe" ] && return 0
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$sources"
  # deb-src entries for the machine's own suites, in a folder of their own so
  # the system's lists stay as they are.
  local system_sources
  for system_sources in /etc/apt/sources.list.d/*.sources; do
    [ -e "$system_sources" ] || continue
    sed 's/^Types: *deb$/Types: deb-src/' "$system_sources" \
      > "$apt/sources.list.d/$(basename "$system_sources")"
  done
  if [ -e /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      > "$apt/sources.list.d/from-sources-list.list" || true
  fi
  local options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                 -o APT::Sandbox::User=root -qq)
  log "fetching source packages"
  quietly apt-get "${options[@]}" update
  local name version
  (
    cd "$sources"
    for name in lua5.1 zlib libpng1.6 libjpeg-turbo freeglut glew openal-soft freealut; do
      # The release suite's version first: security updates are not always
      # on the mirror in source form.
      for version in "$name/$(. /etc/os-release && echo "$VERSION_CODENAME")" "$name"; do
        if apt-get "${options[@]}" source --download-only "$version" >/dev/null 2>&1; then
          break
        fi
      done
    done
  )
  touch "$sources/.fetched-$recipe"
}

# Unpacks the upstream tarball of a source package into the build folder and
# prints the folder it made (Debian's patches are not needed to cross-build).
unpack() {
  local package=$1 build=$2 tarball
  tarball=$(ls "$cache/sources/${package}_"*.orig.tar.* 2>/dev/null | head -1)
  if [ -z "$tarball" ]; then
    log "no source of $package in $cache/sources"
    return 1
  fi
  local before after
  before=$(ls "$build")
  tar -C "$build" -xf "$tarball"
  after=$(ls "$build")
  echo "$build/$(comm -13 <(echo "$before") <(echo "$after") | head -1)"
}

# ---- one target ----

write_toolchain() {
  local arch=$1 prefix=$2 processor
  [ "$arch" = x86_64 ] && processor=AMD64 || processor=x86
  cat > "$prefix/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $processor)
set(CMAKE_C_COMPILER $arch-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER $arch-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER $arch-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$arch-w64-mingw32 $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# Runs a command with its output in a log, shown only when it fails.
quietly() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    tail -60 "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

cmake_library() {
  local prefix=$1 source=$2
  shift 2
  quietly cmake -S "$source" -B "$source/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  quietly cmake --build "$source/build-win" -j "$jobs"
  quietly cmake --install "$source/build-win"
}

build_target() {
  local arch=$1 prefix="$cache/$1" build="$cache/build-$1" cc="$1-w64-mingw32-gcc-posix"
  local started=$SECONDS src
  rm -rf "$prefix" "$build"
  mkdir -p "$prefix/include" "$prefix/lib" "$build"
  write_toolchain "$arch" "$prefix"

  log "$arch zlib"
  src=$(unpack zlib "$build")
  (
    cd "$src"
    for file in *.c; do
      "$cc" -O2 -c "$file" -o "${file%.c}.o"
    done
    "$arch-w64-mingw32-ar" rcs "$prefix/lib/libz.a" ./*.o
    cp zlib.h zconf.h "$prefix/include/"
  )

  log "$arch libpng"
  src=$(unpack libpng1.6 "$build")
  cmake_library "$prefix" "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"

  log "$arch libjpeg"
  src=$(unpack libjpeg-turbo "$build")
  cmake_library "$prefix" "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF

  log "$arch Lua 5.1"
  src=$(unpack lua5.1 "$build")
  (
    cd "$src/src"
    local objects=()
    for file in l*.c; do
      case $file in lua.c | luac.c) continue ;; esac
      "$cc" -O2 -c "$file" -o "${file%.c}.o"
      objects+=("${file%.c}.o")
    done
    "$arch-w64-mingw32-ar" rcs "$prefix/lib/liblua5.1.a" "${objects[@]}"
    cp lua.h luaconf.h lualib.h lauxlib.h ../etc/lua.hpp "$prefix/include/"
  )

  log "$arch freeglut"
  src=$(unpack freeglut "$build")
  cmake_library "$prefix" "$src" -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON \
    -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_GLES=OFF

  log "$arch GLEW"
  src=$(unpack glew "$build")
  "$cc" -O2 -DGLEW_STATIC -I"$src/include" -c "$src/src/glew.c" -o "$src/glew.o"
  "$arch-w64-mingw32-ar" rcs "$prefix/lib/libglew32.a" "$src/glew.o"
  mkdir -p "$prefix/include/GL"
  cp "$src/include/GL/glew.h" "$src/include/GL/wglew.h" "$prefix/include/GL/"

  # Sound: only when both sources came from the mirror.
  if src=$(unpack openal-soft "$build"); then
    log "$arch OpenAL"
    cmake_library "$prefix" "$src" -DLIBTYPE=STATIC -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF \
      -DALSOFT_TESTS=OFF -DALSOFT_NO_CONFIG_UTIL=ON
    if src=$(unpack freealut "$build"); then
      log "$arch ALUT"
      cmake_library "$prefix" "$src" -DBUILD_STATIC=ON -DBUILD_EXAMPLES=OFF -DBUILD_TESTS=OFF \
        -DOPENAL_INCLUDE_DIR="$prefix/include" -DOPENAL_LIB_DIR="$prefix/lib"
    fi
  else
    log "$arch: no OpenAL source package on the mirror; OpenAL and ALUT not built"
  fi

  rm -rf "$build"
  touch "$(done_stamp "$arch")"
  log "$arch done in $((SECONDS - started)) s"
}

mkdir -p "$cache"
fetch_sources
for arch in "${targets[@]}"; do
  [ -e "$(done_stamp "$arch")" ] || build_target "$arch"
done
echo "$cache"
