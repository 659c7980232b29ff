#!/bin/sh
# A missing forward data set ends the viewer before any window opens: it names the
# coarse file it looked for, waits for one character and ends with status 1.
# Runs without an X server, so a window that were opened would fail differently.
set -eu
program=$1
sample=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$sample/." "$dir/"
rm -rf "$dir"/FW_TaResults/fw_036_8gev_pr_Ta-rebin-fine-piminus "$dir"/FW_TaResults/fw_036_8gev_pr_Ta-rebin-piminus
cd "$dir"
status=0
printf 'x' | env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$program" >out 2>err || status=$?
expected="Even FW_TaResults/fw_036_8gev_pr_Ta-rebin-piminus/Ta_OMEGA_pos8gev_pr_Ta-rebin-piminus.dat doesn't exist"
[ "$status" -eq 1 ] || { echo "status $status, not 1"; cat out err; exit 1; }
[ "$(cat out)" = "$expected" ] || { echo "unexpected output:"; cat out; exit 1; }
[ ! -e graphics_error.log ] || { echo "the display was touched:"; cat graphics_error.log; exit 1; }
echo "missing data set reported"
