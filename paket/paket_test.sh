#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it: its file name, the files it holds,
# its dependencies, and that the print helper unpacked from it runs with its PDFium beside it.
# The checked package is left as <build folder>/paket/<name>.deb for the test that starts the
# shell unpacked from it.
# Usage: paket_test.sh <build folder> <package file name without .deb> <program folder> gestrippt|symbole
# (symbole: a package built with QUORVA_PAKET_SYMBOLE, whose programs keep their symbols)
set -euo pipefail

bau=$1
name=$2
programm=$3
art=${4:-gestrippt}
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
             /usr/share/icons/hicolor/scalable/apps/de.quorva.buero.svg \
             /usr/bin/quorva-huelle /usr/share/man/man1/quorva-huelle.1.gz \
             /usr/share/doc/quorva-suite-buero/copyright /usr/share/doc/quorva-suite-buero/changelog.gz; do
  grep -qxF ".$datei" <<<"$inhalt" || fehler "$datei missing from the package"
done
for groesse in 16 22 24 32 48 64 128 256; do
  grep -qxF "./usr/share/icons/hicolor/${groesse}x${groesse}/apps/de.quorva.buero.png" <<<"$inhalt" ||
    fehler "no ${groesse} px icon"
done
# The licences of what the package carries lie where the about box names them.
for lizenz in Quorva Inter PDFium FreeType HarfBuzz LittleCMS OpenJPEG libjpeg-turbo zlib ICU Abseil libcxx \
              fast_float Apache-2.0; do
  grep -qxF ".$programm/druck/lizenzen/$lizenz.txt" <<<"$inhalt" || fehler "licence $lizenz.txt missing"
done

abhaengig=$(dpkg-deb -f "$deb" Depends)
for paket in libgtk-3-0 libwebkit2gtk-4.1-0 libcups2 libcurl4 libsodium23 pkexec; do
  grep -q "\\b$paket\\b" <<<"$abhaengig" || fehler "no dependency on $paket: $abhaengig"
done
if grep -q "policykit-1" <<<"$abhaengig"; then fehler "depends on the obsolete policykit-1: $abhaengig"; fi
[[ $(dpkg-deb -f "$deb" Architecture) == amd64 ]] || fehler "architecture"
# A summary and an extended description of its own.
[[ $(dpkg-deb -f "$deb" Description | wc -l) -ge 3 ]] || fehler "no extended description"

dpkg-deb -x "$deb" "$tmp/wurzel"
wurzel="$tmp/wurzel$programm"
[[ -x $wurzel/quorva-huelle && -f $wurzel/uninstall ]] || fehler "shell or marker not unpacked"
grep -qxF "Exec=$programm/quorva-huelle" "$tmp/wurzel/usr/share/applications/de.quorva.buero.desktop" ||
  fehler "desktop file does not start the shell"
[[ $(readlink "$tmp/wurzel/usr/bin/quorva-huelle") == "$programm/quorva-huelle" ]] ||
  fehler "/usr/bin/quorva-huelle does not point to the program folder"
# The changelog's latest entry is this version.
version=$(dpkg-deb -f "$deb" Version)
kopf=$(gzip -dc "$tmp/wurzel/usr/share/doc/quorva-suite-buero/changelog.gz" | head -n 1)
[[ $kopf == "quorva-suite-buero ($version) "* ]] || fehler "changelog starts with \"$kopf\", not version $version"
# Stripped, as Lintian wants it: no symbol table left in the packaged libraries and programs;
# with symbols when it was built to keep them.
for elf in "$wurzel/quorva-huelle" "$wurzel/druck/quorva-druck" "$wurzel/druck/libpdfium.so" \
           "$wurzel/erweiterung/libquorva_erweiterung.so"; do
  if readelf -S "$elf" | grep -qE "\.symtab|\.debug_"; then
    [[ $art == symbole ]] || fehler "$elf is not stripped"
  elif [[ $art == symbole ]]; then
    fehler "$elf lost its symbols"
  fi
done
antwort=$("$wurzel/druck/quorva-druck" version)
grep -q '"ok":true' <<<"$antwort" || fehler "print helper: $antwort"
# The unpacked programs need nothing of the build tree.
if ldd "$wurzel/quorva-huelle" "$wurzel/druck/quorva-druck" | grep -q "not found\|$bau"; then
  fehler "unresolved or build-tree libraries: $(ldd "$wurzel/quorva-huelle" | grep "not found\|$bau")"
fi
cp "$deb" "$bau/paket/$name.deb.neu"
mv "$bau/paket/$name.deb.neu" "$bau/paket/$name.deb"
echo "paket_test: $name.deb ok"
