#!/usr/bin/env bash
# The Linux i386 step: builds the engine, the game library and the tests for
# 32-bit x86 from the same tree (gcc -m32 against Debian's :i386 libraries),
# and runs the pure and GL tests under qemu-i386, since this kernel cannot
# start 32-bit programs itself (GL through the i386 Mesa, on Xvfb).
#
# Budget: within 6 minutes on a cold build folder with 8 jobs (about 1 to
# build, the rest for the GL tests under emulation).
#
# Env: KELVANE_I386_JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Every core in CI; 4 on a machine shared with other builds.
jobs=${KELVANE_I386_JOBS:-$([ "${CI:-}" = true ] && nproc || echo 4)}
build="$root/build-i386"
started=$SECONDS
echo "==== Linux i386 build (tests under qemu-i386)"

mkdir -p "$build/pkgconfig" "$build/lib"
# ALUT's development package cannot sit beside the 64-bit one, so only its
# i386 run-time library is installed: link it through a .pc of our own (the
# header comes from the 64-bit package and is the same for both).
ln -sf /usr/lib/i386-linux-gnu/libalut.so.0 "$build/lib/libalut.so"
cat > "$build/pkgconfig/freealut.pc" <<EOF
Name: freealut
Description: OpenAL utility toolkit (i386 run-time library)
Version: 1.1.0
Requires: openal
Cflags: -I/usr/include
Libs: -L$build/lib -lalut
EOF
# SSE arithmetic instead of the x87's wider registers, so floats round as in
# the 64-bit build (shadows and positions are stored in world files); large
# file offsets, without which directory listing fails on 64-bit directory
# cookies (seen under qemu-i386 on this kernel).
cat > "$build/toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
EOF

export PKG_CONFIG_LIBDIR="$build/pkgconfig:/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig"
# Every program start under qemu-i386 costs seconds (Mesa alone is large), so
# ctest starts each test program once and the program forks each of its tests.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_BENCH=OFF \
  -DKELVANE_TESTS_PER_PROGRAM=ON -DKELVANE_TEST_LABELS="pure;gl" \
  -DCMAKE_TOOLCHAIN_FILE="$build/toolchain.cmake" >/dev/null
if ! cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1; then
  tail -60 "$build/build.log"
  exit 1
fi
echo "-- i386 built in $((SECONDS - started)) s"

# Test runs go through qemu-i386 (the toolchain's emulator); a failing test
# is named at the end of its program's output.
# Left out: the wave-device test that closes its device at once expects the
# mixer to have written samples by then; whether it has is a matter of timing
# (the file often holds only its header, in the 64-bit build too), not of i386.
source scripts/xvfb.sh
trap stop_xvfb EXIT
start_xvfb
export ALSOFT_DRIVERS=null
export GTEST_FILTER='-SoundOpenAL.WaveDeviceRecordsSilenceForAMissingFile'
(cd "$build" && ctest -L '^(pure|gl)$' --output-on-failure --no-tests=error -j "$jobs")
echo "-- i386 step: $((SECONDS - started)) s"
