#!/bin/sh
# Soak of pionfit plot's exit: runs the command many times and counts every run
# that does not end with status 0 and a silent standard error. A race at the end
# of the program (such as tearing down the font libraries while Pango's lookup
# threads still hold its font map) shows up here as an abort once in a few
# hundred runs, never in a single test run, so this is not part of ctest.
#
#   bench/plot/exitsoak.sh PIONFIT DATADIR [RUNS] [JOBS]
#
# RUNS (default 400) runs cycle through PNG, SVG and PDF pages of one data set,
# JOBS (default 2) at a time, so that the machine is busy as it is when such a
# race strikes. Prints the count of runs and failures with the first failures'
# messages; exits 1 when any run failed. From a build tree:
#   cmake --build build --target plot_exit_soak
# or, for a sanitizer build, with the leak suppressions the tests use:
#   G_SLICE=always-malloc \
#   LSAN_OPTIONS=suppressions=tests/platform/lsan-thirdparty.supp:print_suppressions=0 \
#     bench/plot/exitsoak.sh build-asan/pionfit/pionfit build-asan/testdata/sample 100
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 PIONFIT DATADIR [RUNS] [JOBS]" >&2
    exit 2
fi
pionfit=$1
data=$2
runs=${3:-400}
jobs=${4:-2}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/plot-exit-soak.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

# One run: the status and anything on standard error go to a line of the log.
one() {
    n=$1
    case $((n % 3)) in
        0) ext=png ;;
        1) ext=svg ;;
        *) ext=pdf ;;
    esac
    "$pionfit" --data "$data" plot --momentum 8 --charge plus --output "$scratch/run$n.$ext" \
        </dev/null >/dev/null 2>"$scratch/err$n"
    status=$?
    if [ "$status" -ne 0 ] || [ -s "$scratch/err$n" ]; then
        echo "run $n ($ext): status $status: $(head -c 300 "$scratch/err$n" | tr '\n' ' ')" >>"$scratch/failures"
    fi
    rm -f "$scratch/run$n.$ext" "$scratch/err$n"
}

n=0
while [ "$n" -lt "$runs" ]; do
    j=0
    while [ "$j" -lt "$jobs" ] && [ "$n" -lt "$runs" ]; do
        one "$n" &
        n=$((n + 1))
        j=$((j + 1))
    done
    wait
done

failed=0
[ -f "$scratch/failures" ] && failed=$(wc -l <"$scratch/failures")
echo "plot exit soak: $runs runs, $failed failed"
if [ "$failed" -gt 0 ]; then
    head -n 5 "$scratch/failures"
    exit 1
fi
exit 0
