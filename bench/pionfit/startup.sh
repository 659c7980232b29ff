#!/bin/sh
# Whole-process times of pionfit, the way a script meets them: start-up alone
# (--version), the report of every data set, and the Newton fit of one set with its
# errors and yield, each run many times by hyperfine (Debian's hyperfine package,
# needed for this script only). Given another pionfit (an earlier build, say), both
# run side by side in one hyperfine run, so that a busy machine weighs on both alike.
#
#   startup.sh PIONFIT DATADIR [OTHER-PIONFIT]
set -eu
pionfit=$1
data=$2
other=${3:-}
command -v hyperfine >/dev/null || { echo "startup.sh: needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }
args=""
for what in "--version" "report --data $data" "fit --method newton --momentum 8 --charge plus --data $data"; do
  args="$args|-n|pionfit $what|$pionfit $what"
  [ -z "$other" ] || args="$args|-n|other $what|$other $what"
done
IFS='|'
# shellcheck disable=SC2086
exec hyperfine -N --warmup 5 --runs 40 ${args#|}
