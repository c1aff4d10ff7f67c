#!/usr/bin/env bash
# Runs a test program on an X server of its own. Tests that move the pointer
# or send keys through the window system must not share the screen with other
# tests' windows: a window opened by a parallel test could take their events.
set -u
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb >/dev/null || exit 1
"$@"
status=$?
stop_xvfb
exit "$status"
