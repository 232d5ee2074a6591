#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the tree a desktop expects.
#   InstallTreeTest.sh CMAKE BUILD_DIR
set -euo pipefail
cmake="$1"
build="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/Zorvel" ] || fail "bin/Zorvel is missing"
if ldd "$prefix/bin/Zorvel" | grep -q "not found"; then
    ldd "$prefix/bin/Zorvel" | grep "not found" >&2
    fail "the installed program cannot find a library"
fi
sounds=$(find "$prefix/share/zorvel/Sounds" -name '*.wav' | wc -l)
[ "$sounds" -eq 59 ] || fail "share/zorvel/Sounds holds $sounds wave files, not 59"
[ ! -e "$prefix/bin/Sounds" ] || fail "Sounds were installed beside the program"

desktop="$prefix/share/applications/zorvel.desktop"
[ -f "$desktop" ] || fail "the desktop entry is missing"
for key in 'Exec=Zorvel %f' 'Icon=zorvel' 'Type=Application'; do
    grep -qx "$key" "$desktop" || fail "the desktop entry lacks '$key'"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/zorvel.svg" ] || fail "the scalable icon is missing"
[ -f "$prefix/share/icons/hicolor/256x256/apps/zorvel.png" ] || fail "the 256x256 icon is missing"

mime="$prefix/share/mime/packages/zorvel.xml"
[ -f "$mime" ] || fail "the file types are missing"
# Every file type the entry opens is declared: the documents the program opens from its command
# line (meetings, templates, archives, championships); personal bests are only named, not opened.
types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d')
[ "$(echo "$types" | wc -l)" -eq 4 ] || fail "the desktop entry names $(echo "$types" | wc -l) file types, not 4"
for type in $types; do
    grep -q "type=\"$type\"" "$mime" || fail "$type is not declared"
done
for ext in kmt ktp kar kch kpb; do
    grep -q "pattern=\"\*\.$ext\"" "$mime" || fail "*.$ext is not declared"
done
if command -v update-mime-database >/dev/null; then
    update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "update-mime-database rejects the file types"
    grep -q '^80:application/x-zorvel-archive:\*\.kar' "$prefix/share/mime/globs2" || fail "*.kar is not weighted ahead"
fi
echo "install tree complete: $sounds sounds"
