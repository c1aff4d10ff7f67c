#!/usr/bin/env bash
# The Windows step: cross-builds the engine, the game library and the Windows
# test programs for 64-bit and 32-bit Windows (and Application.exe once the
# tree has main.cpp), then runs the 64-bit tests under wine64. Only 64-bit
# wine is available, so the 32-bit build is compiled and linked, not run.
#
# Budget: the libraries' cold build (scripts/windows-libraries.sh) within
# 20 minutes; with their cache present, this whole step within 3 minutes.
#
# Env: KELVANE_WINDOWS_CACHE (see windows-libraries.sh), KELVANE_WINDOWS_JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Every core in CI; 4 on a machine shared with other builds.
jobs=${KELVANE_WINDOWS_JOBS:-$([ "${CI:-}" = true ] && nproc || echo 4)}
started=$SECONDS
echo "==== Windows build (mingw-w64; tests under wine64)"

cache=$(bash scripts/windows-libraries.sh | tail -1)
echo "-- Windows libraries ready in $((SECONDS - started)) s ($cache)"

for arch in x86_64 i686; do
  build="$root/build-windows-$arch"
  # A build folder configured with another cache keeps its old toolchain.
  if [ "$(cat "$build/library-cache.txt" 2>/dev/null)" != "$cache/$arch" ]; then
    rm -rf "$build"
    mkdir -p "$build"
    echo "$cache/$arch" > "$build/library-cache.txt"
  fi
  cmake -S windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$cache/$arch/toolchain.cmake" -DKELVANE_WINDOWS_PREFIX="$cache/$arch" \
    >/dev/null
  if ! cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1; then
    tail -60 "$build/build.log"
    exit 1
  fi
  echo "-- Windows $arch built at $((SECONDS - started)) s"
done

# The tests under wine64, in a throw-away prefix. GL tests get a display
# (Xvfb) and replace the message box; the others run without a display, where
# a real message box returns at once instead of waiting for a click, so a
# fatal path that no test expected ends its test instead of hanging it.
source scripts/xvfb.sh
start_xvfb
gl_display=$DISPLAY
unset DISPLAY
wine_prefix=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-wine.XXXXXX")
cleanup() {
  WINEPREFIX="$wine_prefix" wineserver -k 2>/dev/null || true
  rm -rf "$wine_prefix"
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT
export WINEPREFIX="$wine_prefix" WINEDEBUG=-all
wine wineboot -i >/dev/null 2>&1 || true

failed=()
build="$root/build-windows-x86_64"
run_tests() {
  local display=$1 test log
  shift
  for test in "$@"; do
    log="$build/$test.log"
    if (cd "$build" && DISPLAY=$display timeout 300 wine "./$test.exe" >"$log" 2>&1); then
      echo "   $(grep -E '^\[  PASSED  \]' "$log" | tr -d '\r') $test"
    else
      failed+=("$test")
      echo "   FAILED $test"
      tail -40 "$log"
    fi
  done
}
mapfile -t tests < <(grep -v '_gl_test$' "$build/windows-tests.txt" | grep .)
mapfile -t gl_tests < <(grep '_gl_test$' "$build/windows-tests.txt" || true)
run_tests "" "${tests[@]}"
# wine's desktop keeps the display it started with: start it anew on Xvfb.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
if [ ${#gl_tests[@]} -ne 0 ]; then
  run_tests "$gl_display" "${gl_tests[@]}"
fi

echo "-- Windows step: $((SECONDS - started)) s"
if [ ${#failed[@]} -ne 0 ]; then
  echo "Windows tests failed under wine: ${failed[*]}" >&2
  exit 1
fi
