#!/bin/sh
# A missing forward data set ends the viewer before any window opens: it names both
# files it looked for (fine and coarse) on standard error, the coarse one in its
# one-line notice on standard output, waits for one character and only then ends
# with status 1. Runs without an X server, so a window that were opened would fail
# differently.
set -eu
program=$1
sample=$2
. "$(dirname "$0")/../lib/scratch.sh"
. "$(dirname "$0")/../lib/copydata.sh"
copydata "$sample" "$dir"
rm -rf "$dir"/FW_TaResults/fw_036_8gev_pr_Ta-rebin-fine-piminus "$dir"/FW_TaResults/fw_036_8gev_pr_Ta-rebin-piminus
cd "$dir"
fine=FW_TaResults/fw_036_8gev_pr_Ta-rebin-fine-piminus/Ta_OMEGA_pos8gev_pr_Ta-rebin-fine-piminus.dat
coarse=FW_TaResults/fw_036_8gev_pr_Ta-rebin-piminus/Ta_OMEGA_pos8gev_pr_Ta-rebin-piminus.dat
fail() { echo "$*"; echo "--- stdout:"; cat out; echo "--- stderr:"; cat err; exit 1; }

# Standard input is a pipe that stays silent until the key is written.
mkfifo key
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$program" <key >out 2>err &
pid=$!
exec 3>key
tries=0
until [ -s out ]; do
  tries=$((tries + 1)); [ "$tries" -le 100 ] || fail "no notice within 10 s"
  kill -0 "$pid" 2>/dev/null || fail "ended before the key"
  sleep 0.1
done
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "did not wait for a key"
printf 'x' >&3
exec 3>&-
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 1 ] || fail "status $status, not 1"
[ "$(cat out)" = "Even $coarse doesn't exist" ] || fail "unexpected notice"
[ "$(cat err)" = "pionview: no forward results for 8 GeV/c pi-: neither $fine nor $coarse can be read" ] ||
  fail "unexpected message on standard error"
[ ! -e graphics_error.log ] || fail "the display was touched: $(cat graphics_error.log)"
echo "missing data set reported"
