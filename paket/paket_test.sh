#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it: its file name, the files it holds,
# its dependencies, and that the print helper unpacked from it runs with its PDFium beside it.
# The checked package is left as <build folder>/paket/<name>.deb for the test that starts the
# shell unpacked from it.
# Usage: paket_test.sh <build folder> <package file name without .deb> <program folder>
set -euo pipefail

bau=$1
name=$2
programm=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fehler() { echo "paket_test: $*" >&2; exit 1; }

cpack -G DEB --config "$bau/CPackConfig.cmake" -B "$tmp/aus" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fehler "cpack failed"; }
deb="$tmp/aus/$name.deb"
[[ -f $deb ]] || fehler "no $name.deb: $(ls "$tmp/aus")"

inhalt=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for datei in "$programm/quorva-huelle" "$programm/uninstall" "$programm/druck/quorva-druck" \
             "$programm/druck/libpdfium.so" "$programm/erweiterung/libquorva_erweiterung.so" \
             /usr/share/applications/de.quorva.buero.desktop \
             /usr/share/icons/hicolor/72x72/apps/de.quorva.buero.png; do
  grep -qxF ".$datei" <<<"$inhalt" || fehler "$datei missing from the package"
done

abhaengig=$(dpkg-deb -f "$deb" Depends)
for paket in libgtk-3-0 libwebkit2gtk-4.1-0 libcups2 libcurl4 libsodium23 pkexec; do
  grep -q "\\b$paket\\b" <<<"$abhaengig" || fehler "no dependency on $paket: $abhaengig"
done
[[ $(dpkg-deb -f "$deb" Architecture) == amd64 ]] || fehler "architecture"

dpkg-deb -x "$deb" "$tmp/wurzel"
wurzel="$tmp/wurzel$programm"
[[ -x $wurzel/quorva-huelle && -f $wurzel/uninstall ]] || fehler "shell or marker not unpacked"
grep -qxF "Exec=$programm/quorva-huelle" "$tmp/wurzel/usr/share/applications/de.quorva.buero.desktop" ||
  fehler "desktop file does not start the shell"
antwort=$("$wurzel/druck/quorva-druck" version)
grep -q '"ok":true' <<<"$antwort" || fehler "print helper: $antwort"
# The unpacked programs need nothing of the build tree.
if ldd "$wurzel/quorva-huelle" "$wurzel/druck/quorva-druck" | grep -q "not found\|$bau"; then
  fehler "unresolved or build-tree libraries: $(ldd "$wurzel/quorva-huelle" | grep "not found\|$bau")"
fi
cp "$deb" "$bau/paket/$name.deb.neu"
mv "$bau/paket/$name.deb.neu" "$bau/paket/$name.deb"
echo "paket_test: $name.deb ok"
