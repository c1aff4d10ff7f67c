# Sourced by the scripts: start_xvfb starts one Xvfb for the whole run and
# exports DISPLAY; stop_xvfb stops that server and no other.
#
# -noreset: without it the server resets whenever its last client leaves, and
# a GL test connecting during the reset fails with "failed to open display".
# -displayfd: the server picks a free display number itself and reports it
# once it accepts connections, so no lock-file probing races other runs.

XVFB_PID=""
XVFB_LOG=""

start_xvfb() {
  local fd_file
  fd_file=$(mktemp)
  XVFB_LOG=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$fd_file" >"$XVFB_LOG" 2>&1 &
  XVFB_PID=$!
  local number="" _
  for _ in $(seq 1 300); do
    number=$(tr -dc '0-9' <"$fd_file")
    # The number is complete once the line ends.
    if [ -n "$number" ] && [ "$(tail -c 1 "$fd_file" | od -An -c | tr -d ' ')" = '\n' ]; then
      break
    fi
    number=""
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  rm -f "$fd_file"
  if [ -z "$number" ]; then
    echo "Xvfb did not start; its log:" >&2
    cat "$XVFB_LOG" >&2
    stop_xvfb
    return 1
  fi
  export DISPLAY=":$number"
  echo "Xvfb (pid $XVFB_PID) serves DISPLAY=$DISPLAY"
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
  if [ -n "$XVFB_LOG" ]; then
    rm -f "$XVFB_LOG"
    XVFB_LOG=""
  fi
}
