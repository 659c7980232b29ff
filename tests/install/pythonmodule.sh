#!/bin/sh
# The Python module of an installed or unpacked tree, used as a user would: imported
# from that tree's module folder by the interpreter it was built for, from another
# working directory and with nothing of the build tree on the path, it gives the
# numbers of that tree's pionfit report on that tree's sample, bit for bit, finds that
# tree's published data, and imports a table with that tree's probability map.
#
#   pythonmodule.sh BUILD MODULEDIR PIONFIT SAMPLE
set -eu
build=$1
moduledir=$2
pionfit=$3
sample=$4
. "$(dirname "$0")/../lib/scratch.sh"
fail() { echo "pythonmodule: $*" >&2; exit 1; }

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
python=$(cache Python3_EXECUTABLE)
[ -x "$python" ] || fail "no interpreter in $build/CMakeCache.txt"
set -- "$moduledir"/pionfit.*.so
[ -f "$1" ] || fail "no module in $moduledir"
if [ "$(cache PV_SANITIZE)" = ON ]; then
  # A module built with the sanitizers needs their run-time loaded first, and the C++
  # library with it (see tests/python/CMakeLists.txt).
  cxx=$(cache CMAKE_CXX_COMPILER)
  LD_PRELOAD="$("$cxx" -print-file-name=libasan.so) $("$cxx" -print-file-name=libstdc++.so)"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export LD_PRELOAD ASAN_OPTIONS
fi

"$pionfit" report --data "$sample" --json >"$dir/report.json" || fail "pionfit report failed"
(cd "$dir" && env -u PYTHONHOME PYTHONPATH="$moduledir" PYTHONDONTWRITEBYTECODE=1 "$python" - \
    "$moduledir" "$sample" "$dir/report.json") <<'PY' || fail "the module differs from pionfit report"
import json
import os
import sys

import pionfit

moduledir, sample, report = sys.argv[1:]
assert os.path.dirname(os.path.abspath(pionfit.__file__)) == os.path.abspath(moduledir), pionfit.__file__
# The published data and the probability map of the same tree, beside its sample.
share = os.path.dirname(os.path.abspath(sample))
assert os.path.samefile(pionfit.published_folder(), os.path.join(share, "published-ta")), \
    pionfit.published_folder()
with open("proton_Ta_8GeV_piplus_FW.dat", "w") as table:
    table.write("0.05 0.1\n1\n0.5 1 0.87 0.12\n")
imported = pionfit.import_tables("proton_Ta_8GeV_piplus_FW.dat", "imported")
assert os.path.samefile(imported["probmap"], os.path.join(share, "pimuProbMap.dat")), imported
assert open("imported/pimuProbMap.dat", "rb").read() == open(imported["probmap"], "rb").read()
folder = pionfit.DataFolder(sample)
for s in json.load(open(report))["datasets"]:
    d = folder.dataset(momentum=s["momentum"], charge=s["charge"])
    assert list(d.params) == s["params"], s
    for part in ("las", "forward", "total"):
        assert pionfit.chisquare(d, part=part).value == s["chisquare"][part], (s, part)
    assert pionfit.yields(d) == s["yield"], s
print(f"pionfit {pionfit.__version__} from {moduledir}: every number of the report")
PY
