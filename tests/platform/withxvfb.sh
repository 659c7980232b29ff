#!/bin/sh
# Runs a command with DISPLAY set to a private X server (Xvfb, 1024x768, 24-bit)
# started for it alone and stopped afterwards. Xvfb picks a free display number
# itself (-displayfd), so any number of these can run side by side. -noreset:
# a server that resets whenever its last client leaves refuses the next one
# for a moment, and each test makes and ends its own connection. The server's
# process id is in PV_XVFB_PID, for tests of a server that goes away.
set -eu
. "$(dirname "$0")/../lib/scratch.sh"
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
pid=$!
tries=0
while [ ! -s "$dir/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "withxvfb: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(tr -d '\n' < "$dir/display")"
export DISPLAY
PV_XVFB_PID=$pid
export PV_XVFB_PID

status=0
"$@" || status=$?
exit "$status"
