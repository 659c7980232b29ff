#!/bin/sh
# Drives the real viewer on an X server (run it under withxvfb.sh) with xdotool:
# starts it in a copy of the sample directory, clicks through the data sets,
# holds Space to fit, saves screenshots with S and quits with Q. Checks the saved
# BMP files with an independent reader and the exit status. Every wait is bounded.
set -eu
program=$1
sample=$2
. "$(dirname "$0")/../lib/scratch.sh"
fail() { echo "pionview smoke: $*" >&2; echo "--- program output:" >&2; cat "$dir/out" >&2 || true; exit 1; }

. "$(dirname "$0")/../lib/copydata.sh"
copydata "$sample" "$dir"
cd "$dir"
"$program" >"$dir/out" 2>&1 </dev/null &
pid=$!
timeout 30 xdotool search --sync --onlyvisible --name 'VESK Ta 5% data bins plotter' >/dev/null ||
  fail "window never mapped"

alive() { kill -0 "$pid" 2>/dev/null || fail "the viewer ended early"; }
# hold KEY: key down long enough for several frames to see it.
hold() { xdotool keydown "$1"; sleep "${2:-0.3}"; xdotool keyup "$1"; sleep 0.2; }
click() { xdotool mousedown "$1"; sleep 0.3; xdotool mouseup "$1"; sleep 0.3; }
# shot NAME: S until the file NAME appears (a few tries), then wait for it to be complete.
shot() {
  tries=0
  until [ -s "$1" ]; do
    tries=$((tries + 1)); [ "$tries" -le 10 ] || fail "S never wrote $1"
    alive; hold s
  done
  sleep 0.5
}

xdotool mousemove 512 384
sleep 0.5
alive
shot piplus3gevc.bmp

click 1                      # 5 GeV/c
shot piplus5gevc.bmp
click 1; click 1; click 1    # 8, 12 and back to 3 GeV/c
click 3                      # pi-
shot piminus3gevc.bmp
mv piminus3gevc.bmp before-fit.bmp
hold space 2                 # about two seconds of fitting
shot piminus3gevc.bmp

tries=0
while kill -0 "$pid" 2>/dev/null; do
  tries=$((tries + 1)); [ "$tries" -le 10 ] || fail "Q did not end the viewer"
  hold q
done
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the viewer ended with status $status"

/usr/bin/python3 - <<'PY' || fail "screenshot check failed"
from PIL import Image
import os, sys
for name in ["piplus3gevc.bmp", "piplus5gevc.bmp", "before-fit.bmp", "piminus3gevc.bmp"]:
    assert os.path.getsize(name) == 1078 + 1024 * 768, (name, os.path.getsize(name))
    im = Image.open(name)
    assert im.size == (1024, 768) and im.mode == "P", (name, im.size, im.mode)
    pal = im.getpalette()
    assert pal[15 * 3:15 * 3 + 3] == [255, 255, 255], name      # white
    assert pal[41 * 3:41 * 3 + 3] == [51, 0, 0], name           # first step of the colour cube
    colours = len(set(im.getdata()))
    assert colours > 20, (name, colours)                        # not blank
before = Image.open("before-fit.bmp").tobytes()
after = Image.open("piminus3gevc.bmp").tobytes()
assert before != after, "holding Space changed nothing"
print("screenshots ok")
PY
echo "pionview smoke ok"
