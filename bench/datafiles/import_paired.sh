#!/bin/sh
# Two pionfit builds side by side on the inputs that made the import slow: a HEPData
# table of N rows on one bin for both charges with every value negative (a warning a
# row, each checked against the other charge), and one row with K errors named again
# by about 350 KB of aliases. The two programs run in turn, RUNS pairs per input, and
# the ratio old/new of each pair's wall time is reported as median and min-max (the
# machine is shared, so a single best run says little). A run the program refuses
# counts as well: the time to the refusal is what a user waits.
#
#   bench/datafiles/import_paired.sh OLD-PIONFIT NEW-PIONFIT [RUNS, default 5]
set -eu
old=$1
new=$2
runs=${3:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir" <<'PY'
import sys
d = sys.argv[1]
def rows(n):
    with open(f"{d}/rows{n}.yaml", "w") as out:
        out.write("independent_variables:\n- header: {name: P, units: GEV/C}\n  values:\n")
        for i in range(n):
            out.write(f"  - {{low: {0.1+i*0.001:.4f}, high: {0.1+(i+1)*0.001:.4f}}}\n")
        out.write("dependent_variables:\n")
        for ch in "+-":
            out.write("- header: {name: D2SIG/DP/DOMEGA, units: B/(GEV/C*SR)}\n  qualifiers:\n"
                      f"  - {{name: RE, value: P TA --> PI{ch} X}}\n"
                      "  - {name: PLAB, value: 8, units: GEV/C}\n"
                      "  - {name: THETA, value: 0.35-0.55, units: RAD}\n  values:\n")
            for i in range(n):
                out.write(f"  - value: {-(1.0 + i % 7)}\n    errors:\n    - {{symerror: 0.1}}\n")
def aliases(k, size):
    n = size // 7
    with open(f"{d}/aliases{k}.yaml", "w") as out:
        out.write("independent_variables:\n- header: {name: P, units: GEV/C}\n  values:\n")
        out.write("  - &b {low: 0.1, high: 0.2}\n" + "  - *b\n" * (n - 1))
        out.write("dependent_variables:\n- header: {name: D2SIG/DP/DOMEGA, units: B/(GEV/C*SR)}\n"
                  "  qualifiers:\n  - {name: RE, value: P TA --> PI+ X}\n"
                  "  - {name: PLAB, value: 8, units: GEV/C}\n"
                  "  - {name: THETA, value: 0.35-0.55, units: RAD}\n  values:\n")
        out.write("  - &r\n    value: 1.0\n    errors:\n" + "    - {symerror: 0.1}\n" * k)
        out.write("  - *r\n" * (n - 1))
rows(40000)
rows(80000)
aliases(100, 350000)
PY

# seconds PROGRAM INPUT: the wall time of one import into a fresh folder.
seconds() {
  rm -rf "$dir/out"
  start=$(date +%s.%N)
  "$1" import --out "$dir/out" "$2" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

for input in rows40000 rows80000 aliases100; do
  : >"$dir/ratios"
  : >"$dir/times"
  i=0
  while [ "$i" -lt "$runs" ]; do
    a=$(seconds "$old" "$dir/$input.yaml")
    b=$(seconds "$new" "$dir/$input.yaml")
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.6f\n", a / b }' >>"$dir/ratios"
    echo "$a $b" >>"$dir/times"
    i=$((i + 1))
  done
  sort -g "$dir/ratios" | awk -v name="$input" -v t="$dir/times" '
    { r[NR] = $1 }
    END {
      while ((getline line < t) > 0) { split(line, f, " "); so += f[1]; sn += f[2]; n++ }
      m = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "%-11s old %.3f s, new %.3f s (means); old/new median %.1f, min %.1f, max %.1f (%d pairs)\n",
             name, so / n, sn / n, m, r[1], r[NR], NR
    }'
done
