#!/bin/sh
# The command lines of both programs: --version, --help, refused options (one line
# saying what is wrong and what was meant, then the usage, on standard error, status
# 2), a data folder that cannot be entered, the viewer's note when it finds no font,
# and what the viewer says without a display. Needs no X server.
set -eu
pionview=$1
pionfit=$2
version=$3
sample=$4
. "$(dirname "$0")/../lib/scratch.sh"
. "$(dirname "$0")/../lib/copydata.sh"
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

# What a refused command line says first: a table of cases, "program arguments"
# then the whole first line of standard error (a shell pattern where the list of
# commands may grow).
while IFS='|' read -r line says; do
  [ -n "$line" ] || continue
  set -- $line
  name=$1; shift
  program=$pionfit; [ "$name" = pionview ] && program=$pionview
  run 2 "$program" "$@"
  first=$(head -n 1 "$dir/err")
  # shellcheck disable=SC2254
  case "$first" in $says) ;; *) fail "$name $*: said '$first', not '$says'" ;; esac
  sed -n 2p "$dir/err" | grep -q "^Usage: $name" || fail "$name $*: no usage line after the message"
  [ ! -s "$dir/out" ] || fail "$name $* wrote to standard output"
done <<'EOF_CASES'
pionfit fit --dat x|pionfit: unknown option --dat; did you mean --data?
pionfit --dat x report|pionfit: unknown option --dat; did you mean --data?
pionfit fit --bin fine|pionfit: unknown option --bin; did you mean --binning?
pionfit fit --mom 3|pionfit: unknown option --mom
pionfit yield --mom 3|pionfit: unknown option --mom; did you mean --momenta?
pionfit fit --limits phys|pionfit: --limits: expected one of physical, not "phys"; did you mean physical?
pionfit fit --norm 0|pionfit: --norm: expected a number above 0, not "0"
pionfit fit --momentum 8GeV|pionfit: --momentum: expected one of 3, 5, 8, 12, not "8GeV"
pionfit fit --charge plu|pionfit: --charge: expected one of plus, minus, not "plu"; did you mean plus?
pionfit fit --method newtn|pionfit: --method: expected one of steepest, newton, not "newtn"; did you mean newton?
pionfit fit --iterations ten|pionfit: --iterations: expected a whole number from 0 to 2147483647, not "ten"
pionfit fit --tolerance 0|pionfit: --tolerance: expected a number above 0, not "0"
pionfit toys --n ten|pionfit: --n: expected a whole number from 1 to 2147483647, not "ten"
pionfit toys --threads -1|pionfit: --threads: expected a whole number from 0 to 2147483647, not "-1"
pionfit toys --seed x|pionfit: --seed: expected a whole number from 0 to 18446744073709551615, not "x"
pionfit toys --seed 18446744073709551616|pionfit: --seed: expected a whole number from 0 to 18446744073709551615, not "18446744073709551616"
pionfit toys --seed 99999999999999999999999|pionfit: --seed: expected a whole number from 0 to 18446744073709551615, not "99999999999999999999999"
pionfit toys --seed -1|pionfit: --seed: expected a whole number from 0 to 18446744073709551615, not "-1"
pionfit toys --seed 1.5|pionfit: --seed: expected a whole number from 0 to 18446744073709551615, not "1.5"
pionfit toys --seed 18446744073709551615.0|pionfit: --seed: expected a whole number from 0 to 18446744073709551615, not "18446744073709551615.0"
pionfit toys --seed 1e3|pionfit: --seed: expected a whole number from 0 to 18446744073709551615, not "1e3"
pionfit toys --n 2.0|pionfit: --n: expected a whole number from 1 to 2147483647, not "2.0"
pionfit toys --n 0x10|pionfit: --n: expected a whole number from 1 to 2147483647, not "0x10"
pionfit toys --n 2147483648|pionfit: --n: expected a whole number from 1 to 2147483647, not "2147483648"
pionfit toys --charge plu|pionfit: --charge: expected one of plus, minus, not "plu"; did you mean plus?
pionfit toys --iterations 0|pionfit: --iterations: expected a whole number from 1 to 2147483647, not "0"
pionfit contour --levels x|pionfit: --levels: expected a number above 0 and at most 5, not "x"
pionfit contour --levels 1,6|pionfit: --levels: expected a number above 0 and at most 5, not "6"
pionfit contour --momenta 3,7|pionfit: --momenta: expected one of 3, 5, 8, 12, not "7"
pionfit profile --points 1|pionfit: --points: expected a whole number from 2 to 10000, not "1"
pionfit profile --points 2147483647|pionfit: --points: expected a whole number from 2 to 10000, not "2147483647"
pionfit profile --momentum 8GeV|pionfit: --momentum: expected one of 3, 5, 8, 12, not "8GeV"
pionfit profile --binning fin|pionfit: --binning: expected one of fine, coarse, not "fin"; did you mean fine?
pionfit profile --tolerance 0|pionfit: --tolerance: expected a number above 0, not "0"
pionfit profile --delta 0|pionfit: --delta: expected a number above 0, not "0"
pionfit profile --cl 2|pionfit: --cl: expected a number above 0 and at most 1, not "2"
pionfit yield --sets 3,4|pionfit: --sets: expected one of 3, 5, 8, 12, not "4"
pionfit plot --output x.pdf --legend insde|pionfit: --legend: expected one of top, inside, none, not "insde"; did you mean inside?
pionfit plot --output x.pdf --order angel|pionfit: --order: expected one of forward-first, large-angle-first, angle, not "angel"; did you mean angle?
pionfit plot --output x.pdf --font-size 2|pionfit: --font-size: expected a number from 4 to 30, not "2"
pionfit plot --output x.pdf --panels 2.5|pionfit: --panels: expected a whole number from 1 to 1000, not "2.5"
pionfit plot --momentum 3|pionfit: --output is required
pionfit fti|pionfit: unknown command fti; did you mean fit?
pionfit imprt|pionfit: unknown command imprt; did you mean import?
pionfit import --out x --fource t.dat|pionfit: unknown option --fource; did you mean --force?
pionfit import --out x --momentum 8GeV t.dat|pionfit: --momentum: expected one of 3, 5, 8, 12, not "8GeV"
pionfit import --out x --charge mnus t.dat|pionfit: --charge: expected one of plus, minus, not "mnus"; did you mean minus?
pionfit import --out x --region LAS t.dat|pionfit: --region: expected one of las, forward, not "LAS"; did you mean las?
pionfit import --out x --unit mb/deg t.dat|pionfit: --unit: not a unit: give b, mb, ub or nb, optionally /rad or /sr
pionfit import t.dat|pionfit: --out is required
pionfit reprot|pionfit: unknown command reprot; did you mean report?
pionfit|pionfit: a command is needed: report, fit, plot, yield, profile, contour, toys, import
pionfit report stray|pionfit: unexpected argument stray
pionview --dat x|pionview: unknown option --dat; did you mean --data?
pionview --windw 3x3|pionview: unknown option --windw; did you mean --window?
pionview --window 640|pionview: --window: expected WIDTHxHEIGHT, each 1..16384
pionview stray|pionview: unexpected argument stray
EOF_CASES

# Without a display the viewer logs its one line, says on standard error why no
# window opened and what to do, and ends with status 1: "environment|message".
mkdir "$dir/nodisplay"
copydata "$sample" "$dir/nodisplay"
while IFS='|' read -r environment says; do
  rm -f "$dir/nodisplay/graphics_error.log"
  status=0
  (cd "$dir/nodisplay" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $environment \
     timeout 20 "$pionview" >"$dir/out" 2>"$dir/err" </dev/null) || status=$?
  [ "$status" -eq 1 ] || fail "without a display ($environment): status $status, not 1"
  grep -qxF "$says" "$dir/err" || fail "without a display ($environment): no '$says'"
  [ "$(wc -l <"$dir/nodisplay/graphics_error.log")" -eq 1 ] &&
    grep -Eqx "[0-9]{4}-[A-Za-z]+-[0-9]{2} [0-9:]{8} Couldn't register window class" \
      "$dir/nodisplay/graphics_error.log" ||
    fail "without a display ($environment): log is '$(cat "$dir/nodisplay/graphics_error.log")'"
  [ ! -s "$dir/out" ] || fail "without a display ($environment): wrote to standard output"
done <<'EOF_CASES'
|pionview: no X display: DISPLAY is not set; set DISPLAY to a running X server, or run under Xvfb: xvfb-run pionview
DISPLAY=:4711|pionview: no X display: cannot reach DISPLAY=:4711; set DISPLAY to a running X server, or run under Xvfb: xvfb-run pionview
SDL_VIDEODRIVER=nosuch|pionview: no screen: SDL_VIDEODRIVER=nosuch does not start (nosuch not available); unset it to use the X display
EOF_CASES

# A data folder that is not there: named, status 1, nothing else tried.
run 1 "$pionview" --data "$dir/absent"
contains err "cannot use the data folder $dir/absent"

# No font in the data folder and none installed beside this program: the viewer
# says where it looked. Without an X server it then stops at the display.
mkdir "$dir/data"
copydata "$sample" "$dir/data"
rm -f "$dir/data/font.dat"
status=0
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$pionview" --data "$dir/data" \
   >"$dir/out" 2>"$dir/err" </dev/null) || status=$?
contains err "no font.dat in the data folder ($dir/data/font.dat)"
echo "command lines ok"
