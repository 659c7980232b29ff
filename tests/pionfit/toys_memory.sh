#!/bin/sh
# pionfit toys in little memory (ulimit -v 1 GB): a request for far more threads than
# toys runs on one thread per toy and says so; a run of 10^9 toys keeps no room for
# every toy, runs in that memory until Ctrl+C and then reports the toys done. In less
# memory than a command needs (for its data, its buffers or its threads' stacks) it
# ends with a message and status 1, never an abort.
set -eu
pionfit=$1
sample=$2
. "$(dirname "$0")/../lib/scratch.sh"
fail() { echo "toys_memory: $*" >&2; cat "$dir/out.txt" "$dir/err.txt" >&2; exit 1; }
cp -r "$sample" "$dir/data"
toys="$pionfit --data $dir/data toys --global --charge plus --limits physical --quiet"

status=0
(ulimit -v 1000000; $toys --n 10 --threads 100000 >"$dir/out.txt" 2>"$dir/err.txt") || status=$?
[ "$status" -eq 0 ] || fail "10 toys on 100000 threads asked for ended with status $status"
grep -qx "pionfit: toys: 10 threads instead of the 100000 asked for (10 toys)" "$dir/err.txt" ||
  fail "the lowered thread count not said"
grep -q "^10 toys of .*: 10 threads," "$dir/out.txt" || fail "not 10 toys on 10 threads"

(ulimit -v 1000000; exec $toys --n 1000000000 --threads 2 >"$dir/out.txt" 2>"$dir/err.txt") &
pid=$!
# Well into the run (a toy takes milliseconds), it is still running.
sleep 3
kill -0 "$pid" 2>/dev/null || fail "10^9 toys ended at once"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 130 ] || fail "10^9 toys stopped by SIGINT ended with status $status"
grep -q "^pionfit: interrupted after [1-9][0-9]* of 1000000000 toys$" "$dir/err.txt" ||
  fail "no count of the toys done"
grep -q "^[1-9][0-9]* toys of .* of 1000000000 asked for" "$dir/out.txt" || fail "no statistics"
for limit in 16000 24000 32000 48000 64000; do
  for command in "toys --global --charge plus --limits physical --n 200 --threads 4" \
    "fit --global --charge plus"; do
    status=0
    (ulimit -v $limit; exec $pionfit --data "$dir/data" $command >"$dir/out.txt" 2>"$dir/err.txt") ||
      status=$?
    [ "$status" -eq 0 ] || { [ "$status" -eq 1 ] && tail -n 1 "$dir/err.txt" | grep -q "^pionfit: "; } ||
      fail "$command in $limit kB: status $status"
  done
done
echo "toys_memory: passed"
