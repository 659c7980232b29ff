#!/bin/sh
# An installation into a scratch prefix, used as a user would (run it under
# withxvfb.sh): the installed files are there; pionfit reports on the installed
# sample and the published tantalum data exactly as the build tree's pionfit does on
# the build's, and plots through its installed helper pionfit-plot while loading no
# drawing library itself; pionfit import copies the installed probability map; the
# installed Python module, imported from the prefix's module folder, gives the
# numbers of the installed pionfit (pythonmodule.sh); the
# installed viewer runs from another working directory on a data folder without
# font.dat (--data, the installed font), in a window of the size asked for, and
# writes its screenshot at that size. With a data folder it may not write, the
# colour-mix cache and the screenshot go to the cache folder and it says so.
#
#   installed.sh BUILD VERSION everyday|readonly [LSAN-SUPPRESSIONS]
set -eu
build=$1
version=$2
mode=$3
supp=${4:-}
. "$(dirname "$0")/../lib/scratch.sh"
. "$(dirname "$0")/../lib/viewerkeys.sh"
fail() { echo "installed: $*" >&2; for f in "$dir"/out "$dir"/err; do [ -f "$f" ] && { echo "--- $f:" >&2; cat "$f" >&2; }; done; exit 1; }

prefix=$dir/prefix
cmake --install "$build" --prefix "$prefix" >"$dir/install.log" || { cat "$dir/install.log"; fail "cmake --install failed"; }
for f in bin/pionview bin/pionfit libexec/pionview/pionfit-plot share/pionview/font.dat \
         share/man/man1/pionview.1.gz \
         share/man/man1/pionfit.1.gz share/doc/pionview/README.md \
         share/doc/pionview/copyright share/doc/pionview/changelog.gz \
         share/pionview/sample/VeskTaLASdata.csv share/pionview/sample/pimuProbMap.dat \
         share/pionview/sample/SYNTHETIC-SAMPLE.txt \
         share/pionview/pimuProbMap.dat share/pionview/published-ta/VeskTaLASdata.csv \
         share/pionview/published-ta/IMPORT.txt share/pionview/published-ta/SOURCES.md \
         share/pionview/published-ta/pimuProbMap.dat \
         share/pionview/published-ta/FW_TaResults/fw_036_8gev_pr_Ta-rebin-piplus/Ta_OMEGA_pos8gev_pr_Ta-rebin-piplus.dat; do
  [ -s "$prefix/$f" ] || fail "$f not installed"
done
[ ! -e "$prefix/share/pionview/sample/font.dat" ] || fail "the sample carries its own font"
gzip -dc "$prefix/share/man/man1/pionview.1.gz" | grep -q "pionview $version" ||
  fail "man page without the version"

# The viewer runs on a copy of the installed sample (no font.dat).
data=$dir/data
cp -r "$prefix/share/pionview/sample" "$data"
chmod -R u+w "$data"

# viewer W H [RUNNER...]: starts the installed viewer from / with --data $data in a
# W x H window, checks the window's size, saves a screenshot with S and quits with
# Q. Output in $dir/out and $dir/err.
viewer() {
  width=$1; height=$2; shift 2
  (cd / && exec "$@" "$prefix/bin/pionview" --data "$data" --window "${width}x$height" \
     >"$dir/out" 2>"$dir/err" </dev/null) &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name 'VESK Ta 5% data bins plotter' | head -n 1) ||
    fail "window never mapped"
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [ "$geometry" = "${width}x$height" ] || fail "window is $geometry, not ${width}x$height"
  xdotool mousemove --window "$window" $((width / 2)) $((height / 2))
  screenshot "$data" "$dir/cache"
  quit
}
# bmpsize FILE: "WIDTHxHEIGHT" of an 8-bit BMP, read by an independent reader.
bmpsize() {
  /usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); assert im.mode == "P"; print("%dx%d" % im.size)' "$1"
}

if [ "$mode" = everyday ]; then
# pionfit from the installation, on the installed sample, from another folder.
(cd "$dir" && "$prefix/bin/pionfit" report --data "$prefix/share/pionview/sample") >"$dir/installed.txt" ||
  fail "installed pionfit report failed"
"$build/pionfit/pionfit" report --data "$build/testdata/sample" >"$dir/built.txt"
cmp -s "$dir/installed.txt" "$dir/built.txt" || fail "installed report differs from the build's"
# plot through the installed helper, the same picture as the build's.
(cd "$dir" && "$prefix/bin/pionfit" plot --data "$prefix/share/pionview/sample" --momentum 8 \
   --charge plus --output installed.svg) || fail "installed pionfit plot failed"
"$build/pionfit/pionfit" plot --data "$build/testdata/sample" --momentum 8 --charge plus --output "$dir/built.svg"
cmp -s "$dir/installed.svg" "$dir/built.svg" || fail "installed plot differs from the build's"
! ldd "$prefix/bin/pionfit" | grep -E -q 'cairo|pango|glib|fontconfig' ||
  fail "pionfit loads drawing libraries: $(ldd "$prefix/bin/pionfit")"
(cd "$dir" && "$prefix/bin/pionfit" report --data "$prefix/share/pionview/published-ta") >"$dir/installed.txt" ||
  fail "installed pionfit report on the published data failed"
"$build/pionfit/pionfit" report --data "$build/published-ta" >"$dir/built.txt"
cmp -s "$dir/installed.txt" "$dir/built.txt" || fail "installed report on the published data differs from the build's"
# An import by the installed pionfit takes the installed probability map.
printf '0.05 0.1\n1\n0.5 1 0.87 0.12\n' >"$dir/proton_Ta_8GeV_piplus_FW.dat"
(cd "$dir" && "$prefix/bin/pionfit" import --out imported proton_Ta_8GeV_piplus_FW.dat) >"$dir/out" 2>"$dir/err" ||
  fail "installed pionfit import failed"
grep -q "probability map copied: $prefix/share/pionview/pimuProbMap.dat" "$dir/imported/IMPORT.txt" ||
  fail "the import did not copy the installed map"
cmp -s "$dir/imported/pimuProbMap.dat" "$prefix/share/pionview/pimuProbMap.dat" || fail "the copied map differs"
pydir=$(sed -n 's/^PV_PYTHON_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
"$(dirname "$0")/pythonmodule.sh" "$build" "$prefix/$pydir" "$prefix/bin/pionfit" \
  "$prefix/share/pionview/sample" || fail "the installed Python module"

viewer 640 480
[ "$(bmpsize "$data/piplus3gevc.bmp")" = 640x480 ] || fail "screenshot is not 640x480"
[ -s "$data/crarray.cgf" ] || fail "no colour-mix cache in the data folder"
[ ! -e "$data/font.dat" ] || fail "font.dat appeared in the data folder"
! grep -q "font.dat" "$dir/err" || fail "the installed font was not found"
! grep -q "goes to" "$dir/err" || fail "a writable data folder was passed over"
echo "installed viewer ok in a 640x480 window"
exit 0
fi

# A data folder the viewer may not write. The superuser may write anywhere, so as
# root this part runs as the unprivileged user nobody where setpriv can do that.
mkdir "$dir/cache"
chmod -R a+rX "$dir"
chmod a-w "$data"
chmod a+w "$dir/cache"
runner=""
if [ "$(id -u)" = 0 ]; then
  if ! command -v setpriv >/dev/null 2>&1; then
    echo "installed: running as root without setpriv: read-only data folder not tried"
    exit 77
  fi
  runner="setpriv --reuid=65534 --regid=65534 --clear-groups"
  if [ -n "$supp" ]; then
    # The leak-check exemptions must be readable by nobody too.
    cp "$supp" "$dir/lsan.supp"; chmod a+r "$dir/lsan.supp"
    export LSAN_OPTIONS="suppressions=$dir/lsan.supp:print_suppressions=0"
  fi
fi
export XDG_CACHE_HOME="$dir/cache"
viewer 320 240 $runner
for name in piplus3gevc.bmp crarray.cgf; do
  [ -s "$dir/cache/pionview/$name" ] || fail "$name not in the cache folder"
  [ ! -e "$data/$name" ] || fail "$name written into the read-only data folder"
  grep -q "$name goes to $dir/cache/pionview/$name" "$dir/err" || fail "no message naming where $name went"
done
[ "$(bmpsize "$dir/cache/pionview/piplus3gevc.bmp")" = 320x240 ] || fail "screenshot is not 320x240"
echo "read-only data folder ok: files in the cache folder"
