#!/usr/bin/env bash
# Cross-builds the libraries the Windows program links (Lua 5.1, zlib, libpng,
# libjpeg, freeglut, GLEW, OpenAL and ALUT) from Debian's source packages, for
# 64-bit and 32-bit Windows, into a cache outside the source tree. A finished
# cache is reused as it is. A source that cannot be fetched ends the script
# with a non-zero status and a line naming it; nothing is marked done, so the
# next run fetches again.
#
# Budget: a cold build of every library for both targets within 20 minutes;
# with the cache present this script returns at once.
#
# Usage: windows-libraries.sh            prints the cache folder on its last line
# Env:   KELVANE_WINDOWS_CACHE           the cache (default: the user's cache folder)
#        KELVANE_WINDOWS_SILENT_SOUND=1  leaves OpenAL and ALUT out (neither
#                                        fetched nor built): a build without sound
set -euo pipefail

cache=${KELVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvane-windows}
# Raise when a recipe below changes: the cache is rebuilt from scratch.
recipe=3
# Every core in CI; 4 on a machine shared with other builds.
jobs=${KELVANE_WINDOWS_JOBS:-$([ "${CI:-}" = true ] && nproc || echo 4)}
targets=(x86_64 i686)
silent=${KELVANE_WINDOWS_SILENT_SOUND:-0}

# Each target's libraries, and its OpenAL and ALUT, are marked done apart.
done_stamp() { echo "$cache/$1/.built-$recipe"; }
sound_stamp() { echo "$cache/$1/.sound-$recipe"; }
target_done() {
  [ -e "$(done_stamp "$1")" ] && { [ "$silent" = 1 ] || [ -e "$(sound_stamp "$1")" ]; }
}

all_built=1
for arch in "${targets[@]}"; do
  target_done "$arch" || all_built=0
done
if [ "$all_built" = 1 ]; then
  echo "$cache"
  exit 0
fi

log() { echo "-- windows libraries: $*" >&2; }

# ---- sources, fetched once with a private apt configuration ----

# Debian's releases in order: a source package this release's mirror no
# longer serves is taken from the next release (openal-soft's tarballs are
# only served for trixie's).
releases=(buster bullseye bookworm trixie forky duke)
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
next_release=""
for i in "${!releases[@]}"; do
  [ "${releases[$i]}" = "$release" ] && next_release=${releases[$((i + 1))]:-}
done
wanted_sources=(lua5.1 zlib libpng1.6 libjpeg-turbo freeglut glew)
[ "$silent" = 1 ] || wanted_sources+=(openal-soft freealut)

apt_dir=$cache/apt
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o APT::Sandbox::User=root -o Acquire::Retries=3 -o Acquire::http::Timeout=30 -qq)

# deb-src entries for the machine's own suites and for the next release's
# main suite (same mirror and keys), in a folder of their own so the
# system's lists stay as they are.
write_source_entries() {
  local system_sources
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  for system_sources in /etc/apt/sources.list.d/*.sources; do
    [ -e "$system_sources" ] || continue
    sed 's/^Types: *deb$/Types: deb-src/' "$system_sources" \
      > "$apt_dir/sources.list.d/$(basename "$system_sources")"
    [ -n "$next_release" ] || continue
    awk -v release="$release" -v following="$next_release" '
      BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:[^\n]*deb/ && $0 ~ ("(^|\n)Suites:([^\n]* )?" release "( |\n|$)") {
        n = split($0, lines, "\n"); stanza = ""
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
          if (lines[i] ~ /^Suites:/) lines[i] = "Suites: " following
          stanza = stanza lines[i] (i < n ? "\n" : "")
        }
        print stanza
      }' "$system_sources" > "$apt_dir/sources.list.d/next-$(basename "$system_sources")"
  done
  if [ -e /etc/apt/sources.list ]; then
    {
      grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' || true
      if [ -n "$next_release" ]; then
        grep -E "^deb (\[[^]]*\] )?[^ ]+ $release( |$)" /etc/apt/sources.list |
          sed -E "s/^deb ((\[[^]]*\] )?[^ ]+) $release/deb-src \1 $next_release/" || true
      fi
    } > "$apt_dir/sources.list.d/from-sources-list.list"
  fi
}

# Whether FILE has the size and the hash ("SHA256:..." or "SHA512:...") that
# a suite's Sources index gives for it.
matches_index() {
  local file=$1 size=$2 hash=$3 sum
  [ "$(stat -c %s "$file" 2>/dev/null)" = "$size" ] || return 1
  case $hash in
    SHA256:*) sum=$(sha256sum "$file") ;;
    SHA512:*) sum=$(sha512sum "$file") ;;
    *) return 1 ;;
  esac
  [ "${sum%% *}" = "${hash#*:}" ]
}

# Fetches the upstream tarball of a source package into the sources folder:
# this release's first, then the next release's. The mirror may serve the
# tarball while refusing the package's other files, so only the tarball is
# fetched, from the pool address the index gives, and checked against the
# index; a tarball that does not match is refused.
fetch_tarball() {
  local name=$1 sources=$2 suite line uri file size hash
  for suite in "$release" $next_release; do
    line=$(apt-get "${apt_options[@]}" --print-uris source --tar-only "$name/$suite" 2>/dev/null |
           grep -E "^'[^']+/${name}_[^/']+\.orig\.tar\.[a-z0-9]+' " | head -1) || true
    [ -n "$line" ] || continue
    read -r uri file size hash <<<"$line"
    uri=${uri//\'/}
    if ! { [ -e "$sources/$file" ] && matches_index "$sources/$file" "$size" "$hash"; }; then
      rm -f "$sources/$file"
      # Bounded: three retries, and a transfer that stalls is given up.
      if ! curl -fsSL --retry 3 --retry-delay 5 --connect-timeout 20 --max-time 300 \
           --speed-limit 1024 --speed-time 60 -o "$sources/$file.part" "$uri" 2>/dev/null; then
        log "$name: $file ($suite) could not be fetched"
        rm -f "$sources/$file.part"
        continue
      fi
      if ! matches_index "$sources/$file.part" "$size" "$hash"; then
        log "$name: refused $file ($suite): it does not match the suite's index"
        rm -f "$sources/$file.part"
        continue
      fi
      mv "$sources/$file.part" "$sources/$file"
    fi
    # Another version's tarball left by an older recipe would be unpacked too.
    find "$sources" -maxdepth 1 -name "${name}_*.orig.tar.*" ! -name "$file" -delete
    return 0
  done
  return 1
}

# Fetches the wanted sources not fetched yet. Each is marked fetched only
# once every one of them has come; otherwise the script ends naming those
# that did not (tarballs that came stay and are checked again next time).
fetch_sources() {
  local sources="$cache/sources" name missing=() failed=()
  for name in "${wanted_sources[@]}"; do
    [ -e "$sources/.fetched-$recipe-$name" ] || missing+=("$name")
  done
  [ ${#missing[@]} -ne 0 ] || return 0
  mkdir -p "$sources"
  write_source_entries
  log "fetching source packages ($release${next_release:+, then $next_release})"
  if ! quietly timeout 900 apt-get "${apt_options[@]}" update; then
    log "the mirror's source indexes could not be fetched"
    failed=("${missing[@]}")
  else
    for name in "${missing[@]}"; do
      fetch_tarball "$name" "$sources" || failed+=("$name")
    done
  fi
  if [ ${#failed[@]} -ne 0 ]; then
    echo "windows libraries: could not fetch the sources of ${failed[*]}; nothing was built" \
         "(the next run fetches again; KELVANE_WINDOWS_SILENT_SOUND=1 builds without OpenAL and ALUT)" >&2
    return 1
  fi
  for name in "${missing[@]}"; do
    touch "$sources/.fetched-$recipe-$name"
  done
}

# Unpacks the upstream tarball of a source package into the build folder and
# prints the folder it made (Debian's patches are not needed to cross-build).
unpack() {
  local package=$1 build=$2 tarball
  # A download cut short (*.part) is not a source.
  tarball=$(ls "$cache/sources/${package}_"*.orig.tar.* 2>/dev/null | grep -v '\.part$' | head -1)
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

# OpenAL as small as the game allows: the static library alone, Windows'
# own WinMM output and the wave writer (which the tests record); no EAX,
# embedded HRTF data, utilities or examples. ALUT is a few C files.
build_sound() {
  local arch=$1 prefix=$2 build=$3 cc="$1-w64-mingw32-gcc-posix" src
  log "$arch OpenAL"
  src=$(unpack openal-soft "$build")
  # $<BUILD_LOCAL_INTERFACE:...> needs CMake 3.26; without the install step
  # $<BUILD_INTERFACE:...> means the same.
  sed -i 's/\$<BUILD_LOCAL_INTERFACE:/$<BUILD_INTERFACE:/' "$src/CMakeLists.txt"
  quietly cmake -S "$src" -B "$src/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain.cmake" \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DLIBTYPE=STATIC -DALSOFT_INSTALL=OFF -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF \
    -DALSOFT_TESTS=OFF -DALSOFT_EAX=OFF -DALSOFT_EMBED_HRTF_DATA=OFF \
    -DALSOFT_REQUIRE_WINMM=ON -DALSOFT_BACKEND_WAVE=ON -DALSOFT_BACKEND_DSOUND=OFF \
    -DALSOFT_BACKEND_WASAPI=OFF -DALSOFT_BACKEND_PIPEWIRE=OFF -DALSOFT_BACKEND_PULSEAUDIO=OFF \
    -DALSOFT_BACKEND_JACK=OFF -DALSOFT_BACKEND_PORTAUDIO=OFF -DALSOFT_BACKEND_SDL2=OFF \
    -DALSOFT_BACKEND_SDL3=OFF
  quietly cmake --build "$src/build-win" -j "$jobs" --target OpenAL
  cp "$src/build-win/libOpenAL32.a" "$prefix/lib/"
  mkdir -p "$prefix/include/AL"
  cp "$src"/include/AL/*.h "$prefix/include/AL/"

  log "$arch ALUT"
  src=$(unpack freealut "$build")
  # Linked statically: the header's DLL import marks become plain declarations.
  sed -i 's/__declspec(dll\(import\|export\))/extern/' "$src/include/AL/alut.h"
  (
    cd "$src/src"
    for file in *.c; do
      "$cc" -O2 -DAL_LIBTYPE_STATIC -DHAVE_STDINT_H=1 -DHAVE_WINDOWS_H=1 -DHAVE_SLEEP=1 \
        -DHAVE_STAT=1 -DHAVE___ATTRIBUTE__=1 -I../include -I"$prefix/include" \
        -c "$file" -o "${file%.c}.o"
    done
    "$arch-w64-mingw32-ar" rcs "$prefix/lib/libalut.a" ./*.o
    cp ../include/AL/alut.h "$prefix/include/AL/"
  )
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

  rm -rf "$build"
  touch "$(done_stamp "$arch")"
  log "$arch done in $((SECONDS - started)) s"
}

# OpenAL and ALUT into a target built above (its toolchain file included).
build_sound_target() {
  local arch=$1 prefix="$cache/$1" build="$cache/build-$1" started=$SECONDS
  rm -rf "$build"
  mkdir -p "$build"
  build_sound "$arch" "$prefix" "$build"
  rm -rf "$build"
  touch "$(sound_stamp "$arch")"
  log "$arch sound done in $((SECONDS - started)) s"
}

mkdir -p "$cache"
fetch_sources
for arch in "${targets[@]}"; do
  [ -e "$(done_stamp "$arch")" ] || build_target "$arch"
  [ "$silent" = 1 ] || [ -e "$(sound_stamp "$arch")" ] || build_sound_target "$arch"
done
echo "$cache"
