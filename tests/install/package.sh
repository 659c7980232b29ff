#!/bin/sh
# The Debian packages made by cpack in a build folder. pionview holds the programs, the
# plotting helper, the font, the gzipped manual pages, the copyright file, the
# changelog (its version the package's, its maintainer the package's), the sample and
# the published tantalum data; its dependencies were derived from the programs (SDL2,
# cairo, the C++ runtime); unpacked into a scratch root, its pionfit reports on its
# sample and published data and plots the sample exactly as the build tree's does on
# the build's. lintian finds no error or warning in it. python3-pionfit holds the
# Python module alone with its own copyright file and changelog, depends on the
# interpreter it was built for and NumPy, passes lintian too, and unpacked beside it
# gives the numbers of the packaged pionfit (pythonmodule.sh).
#
#   package.sh BUILD     (after cpack -G DEB in BUILD)
set -eu
build=$(cd "$1" && pwd)
. "$(dirname "$0")/../lib/scratch.sh"
fail() { echo "package: $*" >&2; exit 1; }

set -- "$build"/pionview_*.deb
[ "$#" -eq 1 ] && [ -f "$1" ] || fail "expected one package in $build, found: $*"
deb=$1
dpkg-deb -c "$deb" | awk '{print $NF}' >"$dir/files"
for f in ./usr/bin/pionview ./usr/bin/pionfit ./usr/libexec/pionview/pionfit-plot \
         ./usr/share/pionview/font.dat \
         ./usr/share/man/man1/pionview.1.gz ./usr/share/man/man1/pionfit.1.gz \
         ./usr/share/doc/pionview/copyright ./usr/share/doc/pionview/changelog.gz \
         ./usr/share/pionview/sample/VeskTaLASdata.csv ./usr/share/pionview/pimuProbMap.dat \
         ./usr/share/pionview/published-ta/VeskTaLASdata.csv ./usr/share/pionview/published-ta/IMPORT.txt; do
  grep -qx "$f" "$dir/files" || fail "$f missing from the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libstdc++6 libcairo2; do
  echo "$depends" | grep -q "$lib" || fail "no $lib in Depends: $depends"
done
! echo "$depends" | grep -q freetype || fail "FreeType is only needed to build: $depends"

dpkg -x "$deb" "$dir/root"
"$dir/root/usr/bin/pionfit" report --data "$dir/root/usr/share/pionview/sample" >"$dir/packaged.txt" ||
  fail "pionfit report from the package failed"
"$build/pionfit/pionfit" report --data "$build/testdata/sample" >"$dir/built.txt"
cmp -s "$dir/packaged.txt" "$dir/built.txt" || fail "the packaged report differs from the build's"
"$dir/root/usr/bin/pionfit" plot --data "$dir/root/usr/share/pionview/sample" --momentum 8 \
  --charge plus --output "$dir/packaged.svg" || fail "pionfit plot from the package failed"
"$build/pionfit/pionfit" plot --data "$build/testdata/sample" --momentum 8 --charge plus --output "$dir/built.svg"
cmp -s "$dir/packaged.svg" "$dir/built.svg" || fail "the packaged plot differs from the build's"
"$dir/root/usr/bin/pionfit" report --data "$dir/root/usr/share/pionview/published-ta" >"$dir/packaged.txt" ||
  fail "pionfit report on the packaged published data failed"
"$build/pionfit/pionfit" report --data "$build/published-ta" >"$dir/built.txt"
cmp -s "$dir/packaged.txt" "$dir/built.txt" || fail "the packaged report on the published data differs from the build's"
version=$(dpkg-deb -f "$deb" Version)
[ "$("$dir/root/usr/bin/pionview" --version)" = "pionview $version" ] || fail "pionview --version"
doc=$dir/root/usr/share/doc/pionview
gzip -dc "$doc/changelog.gz" >"$dir/changelog"
[ "$(dpkg-parsechangelog -l "$dir/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's last entry is not version $version: add one to doc/changelog.in"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[ "$(dpkg-parsechangelog -l "$dir/changelog" -S Maintainer)" = "$maintainer" ] ||
  fail "the changelog is not signed by the maintainer $maintainer"
grep -qx "Upstream-Contact: $maintainer" "$doc/copyright" || fail "copyright names another contact"
for page in pionview pionfit; do
  gzip -dc "$dir/root/usr/share/man/man1/$page.1.gz" | grep -q "$page $version" ||
    fail "$page.1.gz without the version"
done
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps installs it)"
# lintian [DEB]: no error and no warning, beyond what the package's own overrides
# (doc/lintian-overrides/<package>) explain.
lintian_clean() {
  lintian --fail-on error,warning "$1" >"$dir/lintian" 2>&1 ||
    { cat "$dir/lintian" >&2; fail "lintian found errors or warnings in $(basename "$1")"; }
}
lintian_clean "$deb"
echo "package ok: $(basename "$deb") ($depends)"

set -- "$build"/python3-pionfit_*.deb
[ "$#" -eq 1 ] && [ -f "$1" ] || fail "expected one python3-pionfit package in $build, found: $*"
pydeb=$1
dpkg-deb -c "$pydeb" | awk '{print $NF}' | grep -q -x './usr/lib/python3/dist-packages/pionfit\.cpython-.*\.so' ||
  fail "no module in /usr/lib/python3/dist-packages of $pydeb"
! dpkg-deb -c "$pydeb" | grep -q '/usr/bin/' || fail "$pydeb holds programs"
pydepends=$(dpkg-deb -f "$pydeb" Depends)
for dep in 'python3 (>= 3' 'python3-numpy' 'libstdc++6'; do
  echo "$pydepends" | grep -q -F "$dep" || fail "no $dep in Depends of $pydeb: $pydepends"
done
[ "$(dpkg-deb -f "$pydeb" Version)" = "$version" ] || fail "the two packages' versions differ"
for f in copyright changelog.gz; do
  dpkg-deb -c "$pydeb" | awk '{print $NF}' | grep -qx "./usr/share/doc/python3-pionfit/$f" ||
    fail "no /usr/share/doc/python3-pionfit/$f in $pydeb"
done
lintian_clean "$pydeb"
dpkg -x "$pydeb" "$dir/root"
"$(dirname "$0")/pythonmodule.sh" "$build" "$dir/root/usr/lib/python3/dist-packages" \
  "$dir/root/usr/bin/pionfit" "$dir/root/usr/share/pionview/sample" || fail "the packaged Python module"
echo "package ok: $(basename "$pydeb") ($pydepends)"
