#!/bin/sh
# The lowest minimum of the bounded fits of the published tantalum sets: from the usual
# start alone 3 GeV/c pi+ and pi- end on a bound in a local minimum (chi-square 359.07
# and 165.31); the search of several starts reaches 76.61 and 127.71, says how many other
# minima it found and how far above the nearest lies, and gives the same in JSON.
# Works on a copy of the folder.
set -eu
pionfit=$1
published=$2
. "$(dirname "$0")/../lib/scratch.sh"
. "$(dirname "$0")/../lib/copydata.sh"
fail() { echo "lowestminimum: $*" >&2; cat "$dir/out.txt" "$dir/err.txt" >&2; exit 1; }
mkdir "$dir/data"
copydata "$published" "$dir/data"

# chisquare CHARGE [OPTIONS]: the chi-square of the bounded fit of 3 GeV/c, from JSON.
chisquare() {
  charge=$1
  shift
  $pionfit --data "$dir/data" fit --momentum 3 --charge "$charge" --method newton \
    --limits physical --json "$@" >"$dir/out.txt" 2>"$dir/err.txt" || fail "fit of $charge: status $?"
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["chisquare"])' "$dir/out.txt"
}
# below X Y: X < Y.
below() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < float(sys.argv[2]) else 1)' "$1" "$2"; }

for case in "plus 76.62 359.07 359.08" "minus 127.72 165.31 165.32"; do
  set -- $case
  lowest=$(chisquare "$1")
  below "$lowest" "$2" || fail "3 GeV/c $1 reached $lowest, not below $2"
  python3 - "$dir/out.txt" "$lowest" <<'PY' || fail "3 GeV/c $1: JSON minima"
import json, sys
m = json.load(open(sys.argv[1]))["minima"]
assert m["starts"] == 8, m
assert m["chisquares"][0] == float(sys.argv[2]), m
assert len(m["chisquares"]) >= 2 and m["chisquares"] == sorted(m["chisquares"]), m
assert m["beststart"] > 0, m
PY
  usual=$(chisquare "$1" --starts 1)
  below "$3" "$usual" && below "$usual" "$4" || fail "3 GeV/c $1 from its start alone: $usual"
  grep -q '"minima"' "$dir/out.txt" && fail "--starts 1 gave minima in JSON"
done

# The text says what the search found, after the result.
$pionfit --data "$dir/data" fit --momentum 3 --charge plus --method newton --limits physical \
  >"$dir/out.txt" 2>"$dir/err.txt" || fail "text fit: status $?"
grep -A1 '^converged after' "$dir/out.txt" | grep -Eq '^8 starts: [0-9]+ other minima, the nearest [0-9.]+ above; the lowest from spread start [0-9]+$' ||
  fail "no line of the minima found"
$pionfit --data "$dir/data" fit --momentum 3 --charge plus --method newton --limits physical \
  --starts 1 >"$dir/out.txt" 2>"$dir/err.txt" || fail "text fit from one start: status $?"
grep -q 'starts:' "$dir/out.txt" && fail "--starts 1 said a search"

# A global fit and the table of every set say it too.
$pionfit --data "$dir/data" fit --global --charge minus --limits physical --starts 4 \
  >"$dir/out.txt" 2>"$dir/err.txt" || fail "global fit: status $?"
grep -A1 '^converged' "$dir/out.txt" | grep -Eq '^4 starts: ' || fail "no line of the global search"
$pionfit --data "$dir/data" fit --all --method newton --limits physical \
  >"$dir/out.txt" 2>"$dir/err.txt" || fail "fit --all: status $?"
grep -Eq '^3 GeV/c pi\+ .* 3, next \+282\.46$' "$dir/out.txt" || fail "no minima in the table"

# A profile starts from the lowest minimum (from the usual start alone with --starts 1).
for case in "8 76.61" "1 359.07"; do
  set -- $case
  $pionfit --data "$dir/data" profile --momentum 3 --charge plus --limits physical --param c2 \
    --starts "$1" >"$dir/out.txt" 2>"$dir/err.txt" || fail "profile with $1 starts: status $?"
  head -n 1 "$dir/out.txt" | grep -q "minimum chi-square $2" || fail "profile with $1 starts"
done

# --starts takes a whole number from 1.
for bad in 0 -3 2.5 many 100001; do
  status=0
  $pionfit --data "$dir/data" fit --momentum 3 --charge plus --method newton --starts "$bad" \
    >"$dir/out.txt" 2>"$dir/err.txt" || status=$?
  [ "$status" -eq 2 ] || fail "--starts $bad: status $status"
  grep -q -- '--starts' "$dir/err.txt" || fail "--starts $bad: the option not named"
done
status=0
$pionfit --data "$dir/data" fit --momentum 3 --charge plus --iterations 3 --starts 4 \
  >"$dir/out.txt" 2>"$dir/err.txt" || status=$?
[ "$status" -eq 2 ] || fail "--starts of a steepest fit: status $status"
grep -q -- '--starts needs --method newton' "$dir/err.txt" || fail "--starts of a steepest fit"
exit 0
