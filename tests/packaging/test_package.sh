#!/usr/bin/env bash
# test_package.sh CMAKE BUILD_DIR WORK_DIR VERSION RELEASE_DATE
set -euo pipefail
cmake=$1 build=$2 work=$3 version=$4 released=$5
cpack="$(dirname "$cmake")/cpack"
rm -rf "$work"
mkdir -p "$work/out"

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/pontar_*.deb)
dpkg-deb -x "$deb" "$work/root"

fail() { echo "FAIL: $*"; exit 1; }
root=$work/root
for f in usr/bin/pontar usr/bin/pontar-report usr/bin/pontar-sql usr/bin/pontar-advice usr/bin/pontar-demo \
         usr/share/pontar/Pontar.pdf usr/share/pontar/translations/qtbase_hu.qm \
         usr/share/applications/example.meridon.Pontar.desktop \
         usr/share/icons/hicolor/scalable/apps/example.meridon.Pontar.svg \
         usr/share/metainfo/example.meridon.Pontar.metainfo.xml \
         usr/share/doc/pontar/copyright; do
  [ -e "$root/$f" ] || fail "$f is not in the package"
done

# The dependencies come from the libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libsqlite3-0 libc6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

help=$("$root/usr/bin/pontar-report" --help)
[[ $help == *"--db"* ]] || fail "pontar-report --help said: $help"

grep -q "Name\[hu\]=Pontar" "$root/usr/share/applications/example.meridon.Pontar.desktop" || fail "desktop entry"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/example.meridon.Pontar.metainfo.xml" >/dev/null \
    || fail "appstreamcli rejects the metainfo"
fi
# The version and its date are set once, in CMakeLists.txt; every place the
# package names them must agree.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
metainfo=$root/usr/share/metainfo/example.meridon.Pontar.metainfo.xml
grep -q "<release version=\"$version\" date=\"$released\"/>" "$metainfo" \
  || fail "the metainfo's release is not $version of $released: $(grep '<release ' "$metainfo")"
changelog=$(zcat "$root/usr/share/doc/pontar/changelog.gz")
top=$(head -n1 <<<"$changelog")
[[ $top == "pontar ($version) "* ]] || fail "the changelog's newest entry is not $version: $top"
# The newest entry's trailer: " -- Name <mail>  Wed, 16 Dec 2026 10:00:00 +0100"
trailer=$(grep -m1 '^ -- ' <<<"$changelog")
day=$(sed -E 's/.*, ([0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}) .*/\1/' <<<"$trailer")
[ "$(LC_ALL=C date -d "$day" +%F 2>/dev/null)" = "$released" ] \
  || fail "the changelog's newest entry is not dated $released: $trailer"

echo "package ok: $deb"
