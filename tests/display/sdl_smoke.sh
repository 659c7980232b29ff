#!/bin/sh
# Drives the smoke program on a real X server (run it under withxvfb.sh): waits
# for its window, checks what reached the screen, holds a key and then the left
# button down with xdotool until the program reports each, and ends it with
# Escape.
# Every wait is bounded; a missing report is retried a few times, then fails.
set -eu
program=$1
. "$(dirname "$0")/../lib/scratch.sh"
fail() { echo "smoke: $*" >&2; echo "--- program output:" >&2; cat "$dir/out" >&2; exit 1; }

# waitfor PATTERN TENTHS: true once the program has printed a line matching
# PATTERN, false after TENTHS tenths of a second or when the program is gone.
waitfor() {
  n=0
  while [ "$n" -lt "$2" ]; do
    grep -q "$1" "$dir/out" && return 0
    kill -0 "$pid" 2>/dev/null || { grep -q "$1" "$dir/out"; return $?; }
    sleep 0.1
    n=$((n + 1))
  done
  return 1
}

"$program" >"$dir/out" 2>&1 &
pid=$!
waitfor '^ready' 200 || fail "no first frame"
timeout 20 xdotool search --sync --onlyvisible --name 'pv display smoke' >/dev/null ||
  fail "window never mapped"

# The palette reached the screen: the top-left quadrant is red, the bottom-left blue.
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 rgb:- | od -An -tu1 | tr -s ' ' | sed 's/^ //'; }
[ "$(pixel 20 5)" = "255 0 0" ] || fail "top-left pixel is $(pixel 20 5), not red"
[ "$(pixel 20 700)" = "0 0 255" ] || fail "bottom-left pixel is $(pixel 20 700), not blue"

# hold KEYSYM CODE: holds the key down across a few frames until the program
# reports the virtual-key CODE, retrying a bounded number of times.
hold() {
  tries=0
  until waitfor "^key $2\$" 10; do
    tries=$((tries + 1)); [ "$tries" -le 10 ] || fail "key $1 (code $2) never seen"
    xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"
  done
}
xdotool mousemove 300 200
hold k 4B
hold space 20
hold Left 25
hold Shift_L A0
grep -q '^key 10$' "$dir/out" || fail "Shift did not set the generic Shift code"
hold Control_R A3
hold Super_L 5B

tries=0
until waitfor '^click' 10; do
  tries=$((tries + 1)); [ "$tries" -le 10 ] || fail "click never seen"
  xdotool mousemove 310 210; sleep 0.1
  xdotool mousedown 1; sleep 0.3; xdotool mouseup 1
done
grep -q '^click 310 210$' "$dir/out" || fail "click reported at the wrong place"

tries=0
until waitfor '^end' 10; do
  tries=$((tries + 1)); [ "$tries" -le 10 ] || fail "Escape did not end the program"
  xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
done
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "program ended with status $status"
cat "$dir/out"
