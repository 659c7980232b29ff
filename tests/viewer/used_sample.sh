#!/bin/sh
# The README's two commands in order: the viewer run where the sample is (a
# screenshot with S, then Q) leaves its colour-mix cache, the screenshot and
# possibly an error log there, and the viewer's tests, copying their sample from
# such a folder, still pass and leave it as it was. The folder is a scratch copy of
# the tests' sample, never one a user runs the programs in. Run it under withxvfb.sh:
#
#   used_sample.sh WITHXVFB PIONVIEW E2E-TESTS SAMPLE
set -eu
withxvfb=$1
program=$2
e2e=$3
sample=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/scratch.sh"
. "$here/../lib/viewerkeys.sh"
fail() { echo "used sample: $*" >&2; exit 1; }

used=$dir/used
mkdir "$used"
cp -r "$sample/." "$used/"
(cd "$used" && exec "$program" >"$dir/out" 2>&1 </dev/null) &
pid=$!
timeout 30 xdotool search --sync --onlyvisible --name 'VESK Ta 5% data bins plotter' >/dev/null ||
  fail "window never mapped"
xdotool mousemove 512 384
screenshot "$used"
quit
[ -s "$used/crarray.cgf" ] || fail "the run left no colour-mix cache"
# A run that met a display failure leaves its log too.
[ -e "$used/graphics_error.log" ] ||
  echo "2027-Jan-03 10:00:00 -flip - waiting for the vertical blank" >"$used/graphics_error.log"

listing() { (cd "$used" && find . -type f -exec md5sum {} + | sort -k 2); }
listing >"$dir/before"

for case in readonly fulldisk symlink xlostpipe; do
  "$withxvfb" "$here/pionview_faults.sh" "$program" "$used" "$case" >"$dir/log" 2>&1 ||
    { cat "$dir/log" >&2; fail "pionview_faults $case on the used sample"; }
done
"$here/pionview_missing_data.sh" "$program" "$used" >"$dir/log" 2>&1 ||
  { cat "$dir/log" >&2; fail "pionview_missing_data on the used sample"; }
PV_TEST_SAMPLE=$used "$e2e" >"$dir/log" 2>&1 ||
  { cat "$dir/log" >&2; fail "the end-to-end tests on the used sample"; }

listing >"$dir/after"
cmp -s "$dir/before" "$dir/after" || { diff "$dir/before" "$dir/after" >&2; fail "the tests changed the folder they copy from"; }
echo "used sample ok: the viewer's tests pass on a folder the viewer ran in"
