#!/usr/bin/env bash
# Checks the package that Paket.BautUndEnthaeltDieDateien built as Debian's tools do: Lintian
# reports no error, no warning and no information but what the package's overrides file names
# (with its reason), and desktop-file-validate finds nothing in the desktop file.
# Usage: lintian_test.sh <package file>
set -euo pipefail

deb=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fehler() { echo "lintian_test: $*" >&2; exit 1; }
[[ -f $deb ]] || fehler "no package $deb"

# --fail-on also counts the informational tags: the hardening tags are information only.
# (With --show-overrides Lintian would count the overridden tags as well.)
if ! lintian --fail-on error,warning,info --display-info --tag-display-limit 0 \
       "$deb" >"$tmp/lintian.txt" 2>&1; then
  cat "$tmp/lintian.txt" >&2
  fehler "lintian found the lines above"
fi
cat "$tmp/lintian.txt"

dpkg-deb -x "$deb" "$tmp/wurzel"
desktop="$tmp/wurzel/usr/share/applications/de.quorva.buero.desktop"
[[ -f $desktop ]] || fehler "no desktop file"
if ! desktop-file-validate "$desktop" >"$tmp/desktop.txt" 2>&1 || [[ -s $tmp/desktop.txt ]]; then
  cat "$tmp/desktop.txt" >&2
  fehler "desktop-file-validate found the lines above"
fi
echo "lintian_test: $(basename "$deb") clean"
