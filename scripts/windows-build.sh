#!/usr/bin/env bash
# The Windows step: cross-builds the engine, the game library and the Windows
# test programs for 64-bit and 32-bit Windows (and Application.exe once the
# tree has main.cpp), then runs the 64-bit tests under wine64. Only 64-bit
# wine is available, so the 32-bit build is compiled and linked, not run.
#
# Budget: the libraries' cold build (scripts/windows-libraries.sh) within
# 20 minutes; with their cache present, this whole step within 3 minutes.
#
# Env: KELVANE_WINDOWS_CACHE (see windows-libraries.sh), KELVANE_WINDOWS_JOBS,
#      KELVANE_MAKE_DEMO (a native make_demo to reuse; else one is built).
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

# The demo folder the game runs on is written by the native generator.
make_demo=${KELVANE_MAKE_DEMO:-}
if [ -z "$make_demo" ]; then
  native="$root/build-windows-demo"
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF \
    >/dev/null
  if ! cmake --build "$native" -j "$jobs" --target make_demo >"$native/build.log" 2>&1; then
    tail -60 "$native/build.log"
    exit 1
  fi
  make_demo="$native/demo/make_demo"
  echo "-- native demo generator built at $((SECONDS - started)) s"
fi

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
# Beside the tests: the game start-up test copies it.
rm -rf "$build/demo-game"
DISPLAY=$gl_display "$make_demo" "$build/demo-game" >/dev/null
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

# The whole game: Application.exe on the demo folder, the demo's own frames
# with a test script wrapped around its hooks that quits after 30 of them.
game="$build/game-run"
rm -rf "$game"
cp -r "$build/demo-game" "$game"
cat >>"$game/world.lua" <<'EOF'

-- Test run: the demo's frames, then quit.
local demoLoop, demoUninit = lua_loop, lua_onUninitGame
testFrames = 0
function lua_loop()
    demoLoop()
    testFrames = testFrames + 1
    if testFrames == 30 then print("test frames " .. testFrames) quitGame() end
end
function lua_onUninitGame()
    demoUninit()
    print("test shutdown")
end
EOF
game_started=$SECONDS
status=0
(cd "$game" && DISPLAY=$gl_display timeout 300 wine "$build/Application.exe" >out.log 2>err.log) || status=$?
# The log's lines end in CR LF; these lines must all come, in this order.
expected=("================ Initializing ..." "==== Script file reloaded"
          "================ Initialized, first draw ..." "lua print: test frames 30"
          "lua print: test shutdown")
found=$(tr -d '\r' <"$game/out.log" | grep -xF "${expected[@]/#/-e}" | paste -sd '|')
wanted=$(printf '%s\n' "${expected[@]}" | paste -sd '|')
if [ "$status" -eq 0 ] && [ "$found" = "$wanted" ] && ! grep -q 'ERROR' "$game/err.log"; then
  echo "   game: 30 frames of the demo, then status 0, in $((SECONDS - game_started)) s"
else
  failed+=(Application)
  echo "   FAILED game run (status $status); its output ends:"
  tail -20 "$game/out.log"
  tail -20 "$game/err.log"
fi

# The real box: with "world.dat" missing, the game waits on a box captioned
# "Problem" before it writes the report; dismissed through the window system
# (Return on the focused box), it ends with status 1, the report on standard
# error. The box's text itself is compared with the report in
# WindowsGameStart_gl_test, through the replaceable box.
broken="$build/game-broken"
rm -rf "$broken"
cp -r "$build/demo-game" "$broken"
rm "$broken/world.dat"
(cd "$broken" && DISPLAY=$gl_display timeout 120 wine "$build/Application.exe" >out.log 2>err.log) &
game_pid=$!
box=""
for _ in $(seq 1 300); do
  box=$(DISPLAY=$gl_display xdotool search --name '^Problem$' 2>/dev/null | head -1) || true
  [ -n "$box" ] && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.2
done
report_before_box=0
grep -q 'ERROR' "$broken/err.log" && report_before_box=1
if [ -n "$box" ]; then
  for _ in $(seq 1 20); do
    DISPLAY=$gl_display xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
    sleep 0.5
    kill -0 "$game_pid" 2>/dev/null || break
  done
fi
status=0
wait "$game_pid" || status=$?
report=$(tr -d '\r' <"$broken/err.log")
if [ -n "$box" ] && [ "$report_before_box" = 0 ] && [ "$status" -eq 1 ] &&
   [[ "$report" == *"ERROR : The program aborted unexpectedly."*"Condition: fd != NULL"* ]]; then
  echo "   game without world.dat: waited on its Problem box, then status 1 and the report"
else
  failed+=(Application-missing-world)
  echo "   FAILED game without world.dat (box '${box}', report before the box: $report_before_box," \
       "status $status); its standard error:"
  tail -20 "$broken/err.log"
fi

echo "-- Windows step: $((SECONDS - started)) s"
if [ ${#failed[@]} -ne 0 ]; then
  echo "Windows tests failed under wine: ${failed[*]}" >&2
  exit 1
fi
