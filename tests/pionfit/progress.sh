#!/bin/sh
# pionfit fit's progress line and Ctrl+C. With standard error on a terminal (a
# pseudo-terminal made by script) the line shows the iteration, chi-square and
# speed, and standard output is exactly what it is without a terminal; --quiet and
# a standard error that is not a terminal show nothing. SIGINT ends a long fit
# after the current iteration: status 130, the steps done and the parameters
# reached on standard output, and no --write file. The same for pionfit toys.
set -eu
pionfit=$1
sample=$2
. "$(dirname "$0")/../lib/scratch.sh"
fail() { echo "progress: $*" >&2; for f in "$dir"/*.txt; do echo "--- $f:" >&2; cat -v "$f" >&2; done; exit 1; }
fit="$pionfit fit --data $sample --momentum 3 --charge plus"

# Not a terminal: nothing on standard error.
$fit --iterations 12 >"$dir/plain.txt" 2>"$dir/plainerr.txt" || fail "plain fit failed"
[ ! -s "$dir/plainerr.txt" ] || fail "standard error not empty without a terminal"

# A terminal on standard error (and standard input); standard output to a file.
script -qec "$fit --iterations 12 >$dir/tty.txt" "$dir/typescript.txt" </dev/null >/dev/null ||
  fail "fit on a terminal failed"
grep -q "iteration 12/12  chi-square [0-9.e+]*  [0-9.]* it/s" "$dir/typescript.txt" || fail "no progress line"
cmp -s "$dir/plain.txt" "$dir/tty.txt" || fail "standard output differs on a terminal"
script -qec "$fit --iterations 12 --quiet >$dir/quiet.txt" "$dir/quietscript.txt" </dev/null >/dev/null ||
  fail "quiet fit failed"
! grep -q "iteration [0-9]*/" "$dir/quietscript.txt" || fail "progress shown with --quiet"
cmp -s "$dir/plain.txt" "$dir/quiet.txt" || fail "standard output differs with --quiet"

# Ctrl+C in a long fit, once a few steps are out.
$fit --iterations 1000000 --write "$dir/fitted.dat" >"$dir/stopped.txt" 2>"$dir/stoppederr.txt" &
pid=$!
tries=0
until [ "$(grep -c '^ *[0-9]' "$dir/stopped.txt" || true)" -ge 3 ]; do
  tries=$((tries + 1)); [ "$tries" -le 300 ] || fail "no steps within 30 s"
  kill -0 "$pid" 2>/dev/null || fail "the fit ended early"
  sleep 0.1
done
kill -INT "$pid"
tries=0
while kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ]; do
  tries=$((tries + 1)); [ "$tries" -le 100 ] || fail "SIGINT did not end the fit within 10 s"
  sleep 0.1
done
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 130 ] || fail "status $status after SIGINT, not 130"
done=$(sed -n 's/^pionfit: interrupted after \([0-9]*\) of 1000000 iterations; nothing written$/\1/p' "$dir/stoppederr.txt")
[ -n "$done" ] || fail "no message naming the iterations done"
steps=$(grep -c '^ *[0-9]' "$dir/stopped.txt" || true)
[ "$steps" -eq "$done" ] || fail "$steps steps printed, $done reported"
tail -n 1 "$dir/stopped.txt" | grep -q '^parameters (c1 \[b/(GeV/c sr)\]): c1=' ||
  fail "no parameters after the stop"
[ -z "$(ls "$dir" | grep fitted)" ] || fail "a parameter file was written for an unfinished fit"

# pionfit toys: the progress line counts toys; Ctrl+C ends the run after the toys under
# way, with the statistics of the toys done (their number said twice, the same).
toys="$pionfit toys --data $sample --momentum 3 --charge plus --threads 2"
script -qec "$toys --n 20 >$dir/toys.txt" "$dir/toysscript.txt" </dev/null >/dev/null ||
  fail "toys on a terminal failed"
grep -q "toy 20/20  [0-9.]* toy/s" "$dir/toysscript.txt" || fail "no progress line of the toys"
$toys --n 1000000 --json >"$dir/toysstopped.txt" 2>"$dir/toysstoppederr.txt" &
pid=$!
sleep 1
kill -INT "$pid"
tries=0
while kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ]; do
  tries=$((tries + 1)); [ "$tries" -le 100 ] || fail "SIGINT did not end the toys within 10 s"
  sleep 0.1
done
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 130 ] || fail "toys: status $status after SIGINT, not 130"
toysdone=$(sed -n 's/^pionfit: interrupted after \([0-9]*\) of 1000000 toys$/\1/p' "$dir/toysstoppederr.txt")
[ -n "$toysdone" ] || fail "no message naming the toys done"
grep -q "\"done\":$toysdone," "$dir/toysstopped.txt" || fail "the JSON does not hold the $toysdone toys done"

echo "progress and interrupt ok ($done iterations, $toysdone toys before Ctrl+C)"
