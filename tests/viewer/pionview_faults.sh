#!/bin/sh
# Hostile files and faults around the real viewer on an X server (run it under
# withxvfb.sh): pionview_faults.sh PROGRAM SAMPLE CASE. Each case starts the
# viewer in a copy of the sample directory and checks what it says on standard
# error, what it leaves on disk and how it ends. Every wait is bounded, so a
# viewer that blocks or spins fails the case instead of stopping the run.
#
#   special1, special2  pipes, endless devices and folders in place of each input
#                       file: each is named on standard error, the viewer runs
#   failing             every input file one that opens but fails when read: the
#                       same
#   hugemap             probability values 1e5 and 1e308: Q and SIGTERM still act
#   misread             files that read but do not match their format (a LAS table
#                       with a shifted header and a cell written +-, a forward line
#                       with nan, a probability above 1, then an empty LAS table):
#                       each told once with its file and line, the viewer runs
#   readonly            folder not writable: cache and screenshot told once each
#   fulldisk            file-size limit: cache and screenshot not saved, told on
#                       standard error and in the error log, earlier file kept
#   symlink             a link at the screenshot's name is replaced, its target kept;
#                       a kill while S writes never leaves a short screenshot
#   cachekill           killed while building the cache: never a short cache, and
#                       a short or all-zero one found at start is rebuilt
#   xlost               the X server goes away: status 1, one line, a log entry
#                       (PV_XLOST_DELAY: seconds between the window and the kill)
#   xlostpipe           the same with a named pipe in place of the error log: the
#                       viewer never waits on it, and says the line is not logged
set -eu
program=$1
sample=$2
case=$3
title='VESK Ta 5% data bins plotter'
dir=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  chmod -R u+w "$dir" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "pionview faults ($case): $*" >&2
  echo "--- standard error:" >&2; cat "$dir/data/err" >&2 2>/dev/null || true
  exit 1
}

. "$(dirname "$0")/../lib/copydata.sh"
mkdir "$dir/data"
copydata "$sample" "$dir/data"
cd "$dir/data"
results=FW_TaResults
finefolder=$results/fw_036_3gev_pr_Ta-rebin-fine-piplus
fineforward=$finefolder/Ta_OMEGA_pos3gev_pr_Ta-rebin-fine-piplus.dat
fineparams=$finefolder/SWpar_Ta_OMEGA_3gev_pr_Ta-fine-piplus.dat
finecov=$finefolder/total-cov_OMEGA.txt

# start [COMMAND PREFIX...]: the viewer in the background, output to out and err.
start() {
  "$@" "$program" >out 2>err </dev/null &
  pid=$!
}
alive() { kill -0 "$pid" 2>/dev/null; }
waitwindow() {
  timeout 30 xdotool search --sync --onlyvisible --name "$title" >/dev/null || fail "window never mapped"
}
# told TEXT: standard error holds TEXT (a fixed string) within ten seconds.
told() {
  n=0
  until grep -qF -- "$1" err; do
    n=$((n + 1)); [ "$n" -le 100 ] || fail "never said: $1"
    sleep 0.1
  done
}
# toldonce TEXT: as told, and exactly once as a line of its own (a line that
# quotes it, such as the error log's "not logged: ...", does not count).
toldonce() {
  told "$1"
  [ "$(awk -v t="$1" 'index($0, t) == 1' err | wc -l)" -eq 1 ] || fail "said more than once: $1"
}
# ends STATUS: the viewer ends within ten seconds with that status.
ends() {
  n=0
  while alive; do
    n=$((n + 1)); [ "$n" -le 100 ] || fail "did not end within ten seconds"
    sleep 0.1
  done
  status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq "$1" ] || fail "ended with status $status, not $1"
}
stop() { kill -s "$1" "$pid"; ends 0; }
press() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep 0.2; }
# nonew: no new file left beside any file of the folder.
nonew() {
  left=$(find . -name '*.new-*')
  [ -z "$left" ] || fail "left behind: $left"
}

# standin PATH KIND: a named pipe, an endless device, a folder, or a file that
# opens as an empty ordinary one and fails its first read, at PATH.
standin() {
  rm -rf "$1"
  case $2 in
    fifo) mkfifo "$1" ;;
    zero) ln -s /dev/zero "$1" ;;
    random) ln -s /dev/urandom "$1" ;;
    folder) mkdir "$1" ;;
    failing) ln -s /proc/self/mem "$1" ;;
  esac
}
reason() {
  case $1 in
    fifo) echo "not a regular file (a named pipe)" ;;
    zero | random) echo "not a regular file (a character device)" ;;
    folder) echo "Is a directory" ;;
    failing) echo "Input/output error" ;;
  esac
}
# special SIGNAL LAS FORWARD PARAMS COV MAP FONT CACHE: each file replaced by
# the kind given; every one is named, the viewer runs and the signal ends it.
special() {
  signal=$1; shift
  set -- VeskTaLASdata.csv "$1" "$fineforward" "$2" "$fineparams" "$3" "$finecov" "$4" \
    pimuProbMap.dat "$5" font.dat "$6" crarray.cgf "$7"
  while [ $# -gt 0 ]; do standin "$1" "$2"; echo "$1: $(reason "$2")" >>expected; shift 2; done
  start
  waitwindow
  while read -r line; do toldonce "$line"; done <expected
  stop "$signal"
  [ -f crarray.cgf ] && [ "$(wc -c <crarray.cgf)" -eq 65280 ] || fail "cache not replaced by a whole one"
}

# hugemap VALUE: every probability VALUE; Q must still end the viewer at once.
hugemap() {
  i=0
  : >pimuProbMap.dat
  while [ "$i" -lt 2500 ]; do echo "0 0 $1" >>pimuProbMap.dat; i=$((i + 1)); done
  start
  waitwindow
  sleep 0.5
  alive || fail "ended early"
}

case $case in
  special1) special TERM fifo zero folder fifo random fifo zero ;;
  special2) special INT zero fifo fifo zero folder random fifo ;;
  failing) special TERM failing failing failing failing failing failing failing ;;
  hugemap)
    hugemap 1e5
    press q
    ends 0
    hugemap 1e308
    stop TERM
    ;;
  misread)
    LC_ALL=C sed -i '5s/\xB1/+-/' VeskTaLASdata.csv
    cell=$(LC_ALL=C sed -n '5p' VeskTaLASdata.csv | cut -d, -f5)
    { head -n 2 VeskTaLASdata.csv; printf '\r\n'; tail -n +3 VeskTaLASdata.csv; } >las.new
    mv las.new VeskTaLASdata.csv
    sed -i '1s/ [^ ]*$/ nan/' "$fineforward"
    sed -i '10s/ [^ ]*$/ 1.5/' pimuProbMap.dat
    start
    waitwindow
    toldonce "VeskTaLASdata.csv:5: not a data line: pmin \"\" and pmax \"\" are not both numbers"
    toldonce "VeskTaLASdata.csv:6: cell for 3 GeV/c \"$cell\": no plus-minus byte (0xB1)"
    toldonce "VeskTaLASdata.csv:118: taken as the separator"
    toldonce "$fineforward:1: line skipped: \"nan\" where number 6 of six belongs"
    toldonce "pimuProbMap.dat:10: probability 1.5 outside [0, 1], used as it is (1 value"
    stop TERM
    : >VeskTaLASdata.csv
    start
    waitwindow
    toldonce "VeskTaLASdata.csv: no data line after the four header lines"
    stop TERM
    ;;
  readonly)
    # The cache's fallback place, if any, is not writable either.
    export XDG_CACHE_HOME="$dir/data/cache"
    if [ "$(id -u)" -eq 0 ]; then
      # Root writes anywhere: run as an ordinary user in a folder it cannot write.
      chmod 755 "$dir"
      start setpriv --reuid=65534 --regid=65534 --clear-groups --
    else
      chmod 555 .
      start
    fi
    waitwindow
    toldonce "crarray.cgf: Permission denied; the colour-mix tables are not saved"
    press s
    press s
    told "piplus3gevc.bmp: Permission denied; the screenshot was not saved"
    alive || fail "ended after the failed screenshot"
    toldonce "piplus3gevc.bmp: Permission denied; the screenshot was not saved"
    # The error log cannot be made either: the line it would hold is told instead.
    toldonce "graphics_error.log: Permission denied; not logged: "
    stop TERM
    [ ! -e crarray.cgf ] && [ ! -e piplus3gevc.bmp ] && [ ! -e graphics_error.log ] ||
      fail "wrote into a folder it cannot write"
    ;;
  fulldisk)
    echo "earlier screenshot" >piplus3gevc.bmp
    # Writes beyond 40000 bytes fail (EFBIG) instead of raising SIGXFSZ.
    trap '' XFSZ
    start prlimit --fsize=40000 --
    waitwindow
    toldonce "crarray.cgf: File too large; the colour-mix tables are not saved"
    press s
    toldonce "piplus3gevc.bmp: File too large; the screenshot was not saved"
    grep -qF "piplus3gevc.bmp: File too large; the screenshot was not saved" graphics_error.log ||
      fail "the error log does not say the screenshot was not saved"
    [ "$(cat piplus3gevc.bmp)" = "earlier screenshot" ] || fail "the earlier screenshot was changed"
    nonew
    stop TERM
    [ ! -e crarray.cgf ] || fail "a cache was left"
    ;;
  symlink)
    echo "not to be overwritten" >target.txt
    ln -s target.txt piplus3gevc.bmp
    start
    waitwindow
    n=0
    while [ -L piplus3gevc.bmp ]; do
      n=$((n + 1)); [ "$n" -le 10 ] || fail "S never replaced the link"
      press s
    done
    [ "$(cat target.txt)" = "not to be overwritten" ] || fail "wrote through the link"
    whole=$((1078 + 1024 * 768))
    [ "$(wc -c <piplus3gevc.bmp)" -eq "$whole" ] || fail "screenshot not whole"
    stop TERM
    nonew
    # Killed while S may be writing: the screenshot there is always a whole one.
    for delay in 0.05 0.2; do
      start
      waitwindow
      xdotool keydown s; sleep "$delay"
      kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""
      xdotool keyup s
      [ "$(wc -c <piplus3gevc.bmp)" -eq "$whole" ] || fail "a kill left a short screenshot"
    done
    ;;
  cachekill)
    for delay in 0.3 0.6 0.9 1.2; do
      rm -f crarray.cgf
      start
      sleep "$delay"
      kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""
      [ ! -e crarray.cgf ] || [ "$(wc -c <crarray.cgf)" -eq 65280 ] || fail "a short cache after a kill"
    done
    head -c 1000 /dev/zero >crarray.cgf
    start
    waitwindow
    stop TERM
    [ "$(wc -c <crarray.cgf)" -eq 65280 ] || fail "a short cache was not rebuilt"
    # The right size but the wrong content is not trusted either.
    head -c 65280 /dev/zero >zeros
    cp zeros crarray.cgf
    start
    waitwindow
    stop TERM
    ! cmp -s zeros crarray.cgf || fail "a cache of zeros was trusted"
    ;;
  xlost)
    start
    waitwindow
    sleep "${PV_XLOST_DELAY:-0.5}"
    kill "$PV_XVFB_PID"
    ends 1
    [ "$(wc -l <err)" -eq 1 ] || fail "not one line"
    grep -q "^Lost the connection to the X server" err || fail "no clear line"
    grep -q "Lost the connection to the X server" graphics_error.log || fail "no log entry"
    ;;
  xlostpipe)
    mkfifo graphics_error.log
    start
    waitwindow
    sleep 0.5
    kill "$PV_XVFB_PID"
    ends 1
    grep -q "^Lost the connection to the X server" err || fail "no clear line"
    grep -q "^graphics_error.log: not a regular file (a named pipe); not logged: .* Lost the connection to the X server" err ||
      fail "the line not logged is not told"
    [ "$(wc -l <err)" -eq 2 ] || fail "not two lines"
    [ -p graphics_error.log ] || fail "the pipe was replaced"
    ;;
  *) fail "unknown case" ;;
esac
echo "pionview faults ($case) ok"
