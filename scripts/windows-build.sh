#!/usr/bin/env bash
# The Windows step: cross-builds the engine, the game library and the Windows
# test programs for 64-bit and 32-bit Windows (and Application.exe once the
# tree has main.cpp), then runs the 64-bit tests under wine64. Only 64-bit
# wine is available, so the 32-bit build is compiled and linked, not run.
# Sound is heard through OpenAL's wave writer, which records to a file.
#
# Budget: the libraries' cold build (scripts/windows-libraries.sh) within
# 20 minutes; with their cache present, this whole step within 3 minutes.
#
# Env: KELVANE_WINDOWS_CACHE (see windows-libraries.sh), KELVANE_WINDOWS_JOBS,
#      KELVANE_MAKE_DEMO (a native make_demo to reuse; else one is built),
#      KELVANE_WINDOWS_SILENT_SOUND=1 (a build without OpenAL and ALUT, whose
#      sounds are all silent; the game run then hears nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Every core in CI; 4 on a machine shared with other builds.
jobs=${KELVANE_WINDOWS_JOBS:-$([ "${CI:-}" = true ] && nproc || echo 4)}
started=$SECONDS
silent=${KELVANE_WINDOWS_SILENT_SOUND:-0}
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
    -DKELVANE_WINDOWS_SILENT_SOUND="$([ "$silent" = 1 ] && echo ON || echo OFF)" >/dev/null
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
wine_prefix=""
# However the script ends: wine's processes, its prefix, Xvfb and its log.
cleanup() {
  if [ -n "$wine_prefix" ]; then
    WINEPREFIX="$wine_prefix" wineserver -k 2>/dev/null || true
    rm -rf "$wine_prefix"
  fi
  stop_xvfb
}
trap cleanup EXIT
# Ctrl-C ends the script, also when the program it waits for catches the
# signal and exits (bash would then go on with the next command).
trap 'exit 130' INT
start_xvfb
gl_display=$DISPLAY
unset DISPLAY
wine_prefix=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-wine.XXXXXX")
export WINEPREFIX="$wine_prefix" WINEDEBUG=-all
# OpenAL's silent device, unless a run records what it plays (wine's own
# audio has no device here).
export ALSOFT_DRIVERS=null
wine wineboot -i >/dev/null 2>&1 || true

# run_wine SECONDS COMMAND...: the command (wine ...) with a time limit. It
# stays in the terminal's process group, so Ctrl-C reaches it; the limit then
# ends only that process, so the processes wine started for it are ended
# after it.
run_wine() {
  local status=0
  timeout --foreground --kill-after=10 "$@" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    wineserver -k 2>/dev/null || true
  fi
  return "$status"
}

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
    if (cd "$build" && DISPLAY=$display run_wine 300 wine "./$test.exe" >"$log" 2>&1); then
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
# With OpenAL built, the script also plays the demo's jump sound at its first
# frame and quits only once it has ended; OpenAL's wave writer records what
# the game plays, and the recording must hold that sound.
sound=1
[ "$silent" = 1 ] && sound=0
game="$build/game-run"
rm -rf "$game"
cp -r "$build/demo-game" "$game"
cat >>"$game/world.lua" <<EOF

-- Test run: the demo's frames, then quit.
local demoLoop, demoUninit = lua_loop, lua_onUninitGame
testFrames = 0
testSoundFile = $([ "$sound" = 1 ] && echo '"sound/jump.wav"' || echo nil)
function lua_loop()
    demoLoop()
    testFrames = testFrames + 1
    if testFrames == 1 and testSoundFile then
        testSound = loadSound(testSoundFile)
        playSound(testSound)
    end
    if testFrames == 30 then print("test frames " .. testFrames) end
    local playing = testSound and isPlayingSound(testSound) == 1
    if testFrames >= 30 and (not playing or testFrames == 6000) then
        if testSound and not playing then print("test sound ended") end
        quitGame()
    end
end
function lua_onUninitGame()
    demoUninit()
    print("test shutdown")
end
EOF
# Recorded in the sound's own format (16-bit mono at 22050 Hz), samples
# unchanged (no dither, no limiter).
cat >"$game/alsoft.conf" <<'EOF'
[general]
channels=mono
sample-type=int16
frequency=22050
dither=false
output-limiter=false
[wave]
file=recorded.wav
EOF
game_started=$SECONDS
status=0
(cd "$game" && DISPLAY=$gl_display ALSOFT_DRIVERS=wave ALSOFT_CONF=alsoft.conf run_wine 300 \
   wine "$build/Application.exe" >out.log 2>err.log) || status=$?
# The log's lines end in CR LF; these lines must all come, in this order.
expected=("================ Initializing ..." "==== Script file reloaded"
          "================ Initialized, first draw ..." "lua print: test frames 30")
[ "$sound" = 1 ] && expected+=("lua print: test sound ended")
expected+=("lua print: test shutdown")
found=$(tr -d '\r' <"$game/out.log" | grep -xF "${expected[@]/#/-e}" | paste -sd '|')
wanted=$(printf '%s\n' "${expected[@]}" | paste -sd '|')
# The recording against the sound file: the sound's samples from its first
# audible one, then silence.
heard="silent build (KELVANE_WINDOWS_SILENT_SOUND=1), nothing to hear"
if [ "$sound" = 1 ]; then
  heard=$(python3 - "$game/sound/jump.wav" "$game/recorded.wav" <<'EOF'
import struct, sys

def samples(path):
    data = open(path, "rb").read()
    position, fmt = 12, None
    while position + 8 <= len(data):
        kind, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHI", body[:8]) + struct.unpack("<H", body[14:16])
        elif kind == b"data":
            if fmt is None or fmt[1:] != (1, 22050, 16):
                sys.exit("%s: not 16-bit mono at 22050 Hz (format %s)" % (path, fmt))
            return struct.unpack("<%dh" % (len(body) // 2), body[:len(body) // 2 * 2])
        position += 8 + size + (size & 1)
    sys.exit("%s: no samples" % path)

def audible(sample):
    return abs(sample) > 64

sound, recorded = samples(sys.argv[1]), samples(sys.argv[2])
start, first = [next((i for i, s in enumerate(wav) if audible(s)), None) for wav in (sound, recorded)]
if start is None or first is None:
    sys.exit("the recording is silent")
expected, got = sound[start:], recorded[first:first + len(sound) - start]
differing = sum(abs(a - b) > 64 for a, b in zip(expected, got)) + len(expected) - len(got)
after = sum(audible(s) for s in recorded[first + len(expected):])
if differing or after:
    sys.exit("the recording does not hold the sound: %d of its %d samples differ or are missing, "
             "%d audible samples after it" % (differing, len(expected), after))
print("the recording holds the jump sound's %d samples, then silence" % len(expected))
EOF
  ) || status=$((status == 0 ? 2 : status))
fi
if [ "$status" -eq 0 ] && [ "$found" = "$wanted" ] && ! grep -q 'ERROR' "$game/err.log"; then
  echo "   game: 30 frames of the demo, then status 0, in $((SECONDS - game_started)) s; $heard"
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
(cd "$broken" && DISPLAY=$gl_display run_wine 120 wine "$build/Application.exe" >out.log 2>err.log) &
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
