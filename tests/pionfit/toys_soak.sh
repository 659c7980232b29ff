#!/bin/sh
# pionfit toys run again and again on 1, 2 and 4 threads, each run under a time limit:
# a lost wake-up between the threads that share a fit's loops would leave a run asleep
# for ever (or, made up after a timeslice, be noted on standard error), and one run in
# many is enough to show it. Every run must end with status 0 well within the limit
# and print nothing on standard error; the first that does not ends the soak (status
# 1), naming the run and its thread count.
#
#   toys_soak.sh PIONFIT SAMPLE RUNS [SECONDS PER RUN, default 60] [TOYS PER RUN, default 1000]
set -eu
pionfit=$1
sample=$2
runs=$3
limit=${4:-60}
toys=${5:-1000}
. "$(dirname "$0")/../lib/scratch.sh"
cp -r "$sample" "$dir/data"
run=1
while [ "$run" -le "$runs" ]; do
  threads=$((1 << (run % 3)))
  status=0
  timeout -s KILL "$limit" "$pionfit" --data "$dir/data" toys --global --charge plus \
    --limits physical --n "$toys" --threads "$threads" --quiet >"$dir/out.txt" 2>"$dir/err.txt" ||
    status=$?
  if [ "$status" -eq 137 ]; then
    echo "toys_soak: run $run of $runs ($threads threads) still running after $limit s" >&2
    exit 1
  fi
  if [ "$status" -ne 0 ] || [ -s "$dir/err.txt" ] ||
    ! grep -q "^$toys toys of the global fit" "$dir/out.txt"; then
    echo "toys_soak: run $run of $runs ($threads threads) ended with status $status:" >&2
    cat "$dir/out.txt" "$dir/err.txt" >&2
    exit 1
  fi
  run=$((run + 1))
done
echo "toys_soak: $runs runs, none hung"
