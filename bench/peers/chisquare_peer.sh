#!/bin/sh
# One chi-square of the 8 GeV/c pi+ data set on one thread, the C++ analysis against
# the same chi-square written with numpy, in one run:
#
#   bench/peers/chisquare_peer.sh BUILD [OLDBUILD]
#
# BUILD is a build folder with bench/analysis/analysis_bench; OLDBUILD, if given,
# another one (an older commit) measured in the same run. Needs Debian's python3-numpy
# (apt-get install python3-numpy); it is no part of the build or the tests. The
# machine-specific OpenBLAS settings of the environment are left out for numpy alone.
set -eu
here=$(dirname "$0")
bins=$(mktemp)
trap 'rm -f "$bins"' EXIT
filter='chisquare8plus_onethread'
PV_PEER_BINS="$bins" "$1/bench/analysis/analysis_bench" --benchmark_filter="$filter" \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep median
if [ $# -ge 2 ]; then
    "$2/bench/analysis/analysis_bench" --benchmark_filter="$filter\$" \
        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
        grep median | sed 's/^BM_/old BM_/'
fi
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/chisquare_numpy.py" "$bins"
