#!/bin/sh
# One chi-square of the 8 GeV/c pi+ data set on one thread, the C++ analysis against
# the same chi-square written with numpy, in one run:
#
#   bench/peers/chisquare_peer.sh BUILD [OLDBUILD]
#
# BUILD is a build folder with bench/analysis/analysis_bench; OLDBUILD, if given,
# another one (an older commit) measured in the same run. Prints the best time of
# several repetitions of each, wall clock and processor time, and how many times
# faster than numpy each is. Needs Debian's python3-numpy (apt-get install
# python3-numpy); it is no part of the build or the tests. The machine-specific
# OpenBLAS settings of the environment are left out for numpy alone.
set -eu
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
filter='chisquare8plus_onethread'
options="--benchmark_repetitions=7 --benchmark_format=json"
PV_PEER_BINS="$work/bins" "$1/bench/analysis/analysis_bench" --benchmark_filter="$filter" \
    $options >"$work/new.json" 2>/dev/null
results="$work/new.json"
if [ $# -ge 2 ]; then
    "$2/bench/analysis/analysis_bench" --benchmark_filter="$filter\$" $options \
        >"$work/old.json" 2>/dev/null
    results="$results $work/old.json"
fi
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/chisquare_numpy.py" \
    "$work/bins" $results
