#!/bin/sh
# The command lines of both programs: --version, --help, refused options (usage
# text on standard error, status 2), a data folder that cannot be entered, and the
# viewer's note when it finds no font. Needs no X server.
set -eu
pionview=$1
pionfit=$2
version=$3
sample=$4
. "$(dirname "$0")/../lib/scratch.sh"
fail() { echo "command line: $*" >&2; echo "--- stdout:" >&2; cat "$dir/out" >&2; echo "--- stderr:" >&2; cat "$dir/err" >&2; exit 1; }

# run EXPECTED-STATUS PROGRAM ARGS...: output in $dir/out and $dir/err.
run() {
  expected=$1; shift
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$@" >"$dir/out" 2>"$dir/err" </dev/null || status=$?
  [ "$status" -eq "$expected" ] || fail "$* ended with status $status, not $expected"
}
contains() { grep -q -e "$2" "$dir/$1" || fail "no '$2' in $1"; }

for program in "$pionview" "$pionfit"; do
  name=$(basename "$program")
  run 0 "$program" --version
  [ "$(cat "$dir/out")" = "$name $version" ] || fail "$name --version printed '$(cat "$dir/out")'"
  run 0 "$program" --help
  contains out "Usage: $name"
  contains out "--data"
  # Unknown options, and a stray argument: the usage text on standard error, status 2.
  for bad in --no-such-option -z stray; do
    run 2 "$program" $bad
    contains err "Usage: $name"
    [ ! -s "$dir/out" ] || fail "$name $bad wrote to standard output"
  done
done
run 0 "$pionview" --help
contains out "--window"
run 2 "$pionview" --window 640
contains err "WIDTHxHEIGHT"
run 0 "$pionfit" fit --help
contains out "--quiet"
# pionfit loads no drawing library (it starts in a few milliseconds); it hands plot
# to its helper, but lists the options itself.
! ldd "$pionfit" | grep -E -q 'cairo|pango|glib|fontconfig' ||
  { ldd "$pionfit" >"$dir/out"; fail "pionfit links drawing libraries"; }
run 0 "$pionfit" plot --help
for option in --output --size --font-size --dpi --panels --theta --order --title --label \
  --legend --show-params; do
  contains out "$option"
done

# A data folder that is not there: named, status 1, nothing else tried.
run 1 "$pionview" --data "$dir/absent"
contains err "cannot use the data folder $dir/absent"

# No font in the data folder and none installed beside this program: the viewer
# says where it looked. Without an X server it then stops at the display.
mkdir "$dir/data"
cp -r "$sample/." "$dir/data/"
rm -f "$dir/data/font.dat"
status=0
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$pionview" --data "$dir/data" \
   >"$dir/out" 2>"$dir/err" </dev/null) || status=$?
contains err "no font.dat in the data folder ($dir/data/font.dat)"
echo "command lines ok"
