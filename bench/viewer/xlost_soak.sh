#!/bin/sh
# Soak of the viewer's end when its X server goes away: runs the xlost fault case
# (tests/viewer/pionview_faults.sh) RUNS times, each on its own private Xvfb,
# killing the server 0 to 0.09 s after the window appears (where a race showed
# most), and counts the runs that did not end with status 1 and the one line. A
# race there shows once in some dozens of runs, so it is no unit test; run it by
# hand:
#   bench/viewer/xlost_soak.sh BUILD [RUNS]     (default 50 runs)
# Exit status 1 when any run failed; each failure's report is printed.
set -u
build=$(cd "$1" && pwd)
runs=${2:-50}
here=$(cd "$(dirname "$0")/../.." && pwd)
failed=0
i=0
while [ "$i" -lt "$runs" ]; do
  delay=0.0$((i % 10))
  if ! report=$(PV_XLOST_DELAY=$delay "$here/tests/platform/withxvfb.sh" \
      "$here/tests/viewer/pionview_faults.sh" "$build/viewer/pionview" "$build/testdata/sample" xlost 2>&1); then
    failed=$((failed + 1))
    echo "run $i (kill after ${delay}s):"
    echo "$report"
  fi
  i=$((i + 1))
done
echo "xlost soak: $failed of $runs runs failed"
[ "$failed" -eq 0 ]
