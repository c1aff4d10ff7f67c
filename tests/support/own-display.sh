#!/usr/bin/env bash
# Runs a test program on an X server of its own. Tests that move the pointer
# or send keys through the window system must not share the screen with other
# tests' windows: a window opened by a parallel test could take their events.
# The server stops when the script ends, and a signal that ends the script
# ends the program too.
set -u
source "$(dirname "$0")/../../scripts/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb >/dev/null || exit 1
"$@" &
program=$!
trap 'kill "$program" 2>/dev/null; exit 143' TERM INT HUP
wait "$program"
