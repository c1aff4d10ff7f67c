#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test: the normal build, the
# address/undefined sanitizer build, the fuzz targets for a bounded time, the
# networking tests under ThreadSanitizer, the Windows cross-build with its
# tests under wine64, and the Linux i386 build with its tests under qemu-i386.
# Each phase is one function; main() at the end lists them in order.
#
# Usage: bash scripts/test.sh [normal|sanitize|fuzz|tsan|windows|i386 ...]   (default: all)
# Switches: SKIP_SANITIZE=1, SKIP_FUZZ=1, SKIP_TSAN=1, SKIP_WINDOWS=1,
# SKIP_I386=1, FUZZ_SECONDS=N (per
# target, default 20), JOBS=N (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}

source scripts/xvfb.sh

# Fuzzers still running when the script ends (timeout passes the signal on),
# and the copies of the seed corpora they work in.
fuzz_pids=()
fuzz_work=()
cleanup() {
  local pid
  for pid in "${fuzz_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${fuzz_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ ${#fuzz_work[@]} -ne 0 ]; then
    rm -rf "${fuzz_work[@]}"
  fi
  stop_xvfb
}
trap cleanup EXIT
# Ctrl-C ends the script, also when the program it waits for catches the
# signal and exits (bash would then go on with the next command).
trap 'exit 130' INT

phase() {
  echo "==== $* ($(date +%T))"
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# run_ctest DIR TIMEOUT: a folder with no tests is an error, not a pass.
run_ctest() {
  (cd "$1" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout "$2")
}

setup_phase() {
  phase "set-up"
  bash scripts/setup.sh
  start_xvfb
  export ALSOFT_DRIVERS=null
}

normal_built=0
normal_phase() {
  phase "normal build"
  configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  normal_built=1
  phase "tests"
  run_ctest build 300
}

sanitize_phase() {
  [ "${SKIP_SANITIZE:-0}" != 1 ] || return 0
  phase "sanitizer build (address, undefined)"
  configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON
  phase "sanitizer tests"
  run_ctest build-asan 600
}

# Each target runs for FUZZ_SECONDS from its seed corpus, with a per-input
# timeout and an outer limit in case the fuzzer itself hangs. Crash inputs go
# to build-fuzz/artifacts/<target>/; a failing target's whole log is kept.
fuzz_phase() {
  [ "${SKIP_FUZZ:-0}" != 1 ] || return 0
  phase "fuzz build"
  CC=clang-14 CXX=clang++-14 configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_FUZZ=ON -DKELVANE_TESTS=OFF
  local seconds=${FUZZ_SECONDS:-20}
  # The targets come from the sources, so a stale program left in the build
  # folder never runs and a source that built nothing is an error.
  local targets=() source target
  for source in fuzz/fuzz_*.cpp; do
    [ -e "$source" ] || continue
    target="build-fuzz/fuzz/$(basename "$source" .cpp)"
    if [ ! -x "$target" ]; then
      echo "fuzz target $target was not built" >&2
      return 1
    fi
    targets+=("$target")
  done
  if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz target was built" >&2
    return 1
  fi
  # Each fuzzer is one process on one core: up to $jobs run side by side.
  phase "fuzz targets, ${seconds}s each, up to $jobs at once"
  local -A status_of=() work_of=()
  local running=() name corpus artifacts log pid status
  for target in "${targets[@]}"; do
    name=$(basename "$target")
    corpus="$root/fuzz/corpus/$name"
    artifacts="$root/build-fuzz/artifacts/$name"
    log="$root/build-fuzz/logs/$name.log"
    rm -rf "$artifacts"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    work_of[$name]=$(mktemp -d)
    fuzz_work+=("${work_of[$name]}")
    cp -r "$corpus/." "${work_of[$name]}/"
    while [ ${#running[@]} -ge "$jobs" ]; do
      status=0
      wait -n -p pid "${running[@]}" || status=$?
      status_of[$pid]=$status
      mapfile -t running < <(printf '%s\n' "${running[@]}" | grep -vx "$pid")
    done
    timeout --kill-after=10 $((seconds + 60)) \
      "$root/$target" -max_total_time="$seconds" -timeout=5 -max_len=65536 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 "${work_of[$name]}" >"$log" 2>&1 &
    fuzz_pids+=($!)
    running+=($!)
  done
  local failed=0 i
  for i in "${!targets[@]}"; do
    target=${targets[$i]}
    pid=${fuzz_pids[$i]}
    name=$(basename "$target")
    artifacts="$root/build-fuzz/artifacts/$name"
    log="$root/build-fuzz/logs/$name.log"
    if [ -z "${status_of[$pid]+set}" ]; then
      status=0
      wait "$pid" || status=$?
      status_of[$pid]=$status
    fi
    status=${status_of[$pid]}
    rm -rf "${work_of[$name]}"
    echo "-- $name"
    if [ "$status" -ne 0 ]; then
      failed=1
      echo "FAILED: $name (status $status)" >&2
      [ "$status" -eq 124 ] && echo "  the fuzzer overran its outer time limit" >&2
      echo "  whole log: $log" >&2
      echo "  crash inputs: $artifacts/" >&2
      ls -1 "$artifacts" | sed 's/^/    /' >&2
      echo "  replay one with: $root/$target $artifacts/<file>" >&2
      tail -40 "$log" >&2
    else
      grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
      rm -f "$log"
    fi
  done
  fuzz_pids=()
  fuzz_work=()
  return "$failed"
}

# The networking tests again under ThreadSanitizer (its own script and tree).
tsan_phase() {
  [ "${SKIP_TSAN:-0}" != 1 ] || return 0
  phase "thread sanitizer (networking)"
  JOBS=$jobs bash scripts/tsan.sh
}

# The Windows cross-build (tests under wine64) and the Linux i386 build
# (tests under qemu-i386), each its own script and trees.
windows_phase() {
  [ "${SKIP_WINDOWS:-0}" != 1 ] || return 0
  phase "Windows cross-build"
  # When this run built it, the normal phase's demo generator writes the
  # folder the game runs on; otherwise the Windows script builds its own.
  local make_demo=""
  if [ "$normal_built" = 1 ]; then
    make_demo="$root/build/demo/make_demo"
  fi
  KELVANE_WINDOWS_JOBS=$jobs KELVANE_MAKE_DEMO=$make_demo bash scripts/windows-build.sh
}

i386_phase() {
  [ "${SKIP_I386:-0}" != 1 ] || return 0
  phase "Linux i386 build"
  KELVANE_I386_JOBS=$jobs bash scripts/i386-build.sh
}

# With no argument every phase runs; otherwise only the named ones
# (normal, sanitize, fuzz, tsan, windows, i386), after the set-up.
main() {
  local start=$SECONDS
  local phases=("$@")
  [ ${#phases[@]} -gt 0 ] || phases=(normal sanitize fuzz tsan windows i386)
  local p
  for p in "${phases[@]}"; do
    if ! declare -F "${p}_phase" >/dev/null || [ "$p" = setup ]; then
      echo "unknown phase: $p" >&2
      exit 2
    fi
  done
  setup_phase
  local phase_start
  for p in "${phases[@]}"; do
    phase_start=$SECONDS
    "${p}_phase"
    echo "-- $p phase: $((SECONDS - phase_start)) s"
  done
  phase "all tests passed in $((SECONDS - start))s"
}

main "$@"
