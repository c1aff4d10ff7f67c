#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test: the normal build, the
# address/undefined sanitizer build, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

bash scripts/setup.sh
source scripts/xvfb.sh
start_xvfb
export ALSOFT_DRIVERS=null

echo "==== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "==== tests"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

if [ "${SKIP_SANITIZE:-0}" != 1 ]; then
  echo "==== sanitizer build (address, undefined)"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  echo "==== sanitizer tests"
  (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 600)
fi

if [ "${SKIP_FUZZ:-0}" != 1 ] && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  echo "==== fuzz targets"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_FUZZ=ON -DKELVANE_TESTS=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs"
  seconds=${FUZZ_SECONDS:-20}
  for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$root/fuzz/corpus/$name"
    work=$(mktemp -d)
    mkdir -p "$corpus"
    cp -r "$corpus/." "$work/" 2>/dev/null || true
    echo "-- $name for ${seconds}s"
    (cd "$work" && "$root/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
       -print_final_stats=0 "$work" 2>&1 | tail -3)
    rm -rf "$work"
  done
fi
[ "${SKIP_TSAN:-0}" = 1 ] || bash scripts/tsan.sh
[ "${SKIP_WINDOWS:-0}" = 1 ] || bash scripts/windows-build.sh
[ "${SKIP_I386:-0}" = 1 ] || bash scripts/i386-build.sh
echo "==== all tests passed"
