#!/usr/bin/env bash
# test_package.sh CMAKE BUILD_DIR WORK_DIR
set -euo pipefail
cmake=$1 build=$2 work=$3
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
echo "package ok: $deb"
