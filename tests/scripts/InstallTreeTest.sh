#!/usr/bin/env bash
# Installs the build into a scratch prefix as `make install` does (stripped), checks the tree a
# desktop expects and that the desktop's databases there open a meeting with Zorvel, then
# uninstalls as `make uninstall` does and checks that the desktop has forgotten it.
#   InstallTreeTest.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake="$1"
build="$2"
source_dir="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in update-mime-database update-desktop-database desktop-file-validate readelf; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

# A prefix with a space: the desktop entry must quote the program's path.
prefix="$scratch/home of user/.local"
install_log="$scratch/install.log"
"$cmake" --install "$build" --strip --prefix "$prefix" >"$install_log"
manifest="$build/install_manifest.txt"
[ -s "$manifest" ] || fail "the install left no manifest"
mapfile -t installed <"$manifest"

[ -x "$prefix/bin/Zorvel" ] || fail "bin/Zorvel is missing"
if ldd "$prefix/bin/Zorvel" | grep -q "not found"; then
    ldd "$prefix/bin/Zorvel" | grep "not found" >&2
    fail "the installed program cannot find a library"
fi
# The program and every library are stripped: no symbol table, no debug information.
while IFS= read -r -d '' elf; do
    if readelf -S --wide "$elf" | grep -Eq ' \.(symtab|debug_[a-z_]+) '; then
        fail "${elf#"$prefix"/} is not stripped"
    fi
done < <(find "$prefix/bin" "$prefix/lib" -type f \( -name Zorvel -o -name '*.so*' \) -print0)
sounds=$(find "$prefix/share/zorvel/Sounds" -name '*.wav' | wc -l)
[ "$sounds" -eq 59 ] || fail "share/zorvel/Sounds holds $sounds wave files, not 59"
[ ! -e "$prefix/bin/Sounds" ] || fail "Sounds were installed beside the program"

desktop="$prefix/share/applications/zorvel.desktop"
[ -f "$desktop" ] || fail "the desktop entry is missing"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
for key in "Exec=\"$prefix/bin/Zorvel\" %f" 'Icon=zorvel' 'Type=Application'; do
    grep -qxF "$key" "$desktop" || fail "the desktop entry lacks '$key'"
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

# The install itself brought the databases up to date: the extension gives the type, the type
# gives the desktop entry.
globs="$prefix/share/mime/globs2"
cache="$prefix/share/applications/mimeinfo.cache"
[ -f "$globs" ] || fail "the install did not run update-mime-database"
[ -f "$cache" ] || fail "the install did not run update-desktop-database"
grep -qx '80:application/x-zorvel-meeting:\*\.kmt' "$globs" || fail "the mime database does not know *.kmt"
grep -q '^80:application/x-zorvel-archive:\*\.kar' "$globs" || fail "*.kar is not weighted ahead"
for type in $types; do
    grep -qx "$type=zorvel.desktop;" "$cache" || fail "mimeinfo.cache does not open $type with zorvel.desktop"
done

# A staged install (DESTDIR) is a package's: it carries the databases' sources but no caches, which
# the package's triggers make, though the tools are there; it names the program where it will be,
# and its uninstall stays in the staged tree. The prefix exists nowhere, so an uninstall that
# forgot DESTDIR would remove nothing and fail the checks, not harm the system.
stage="$scratch/stage"
bare=/nonexistent-zorvel-prefix
DESTDIR="$stage" "$cmake" --install "$build" --prefix "$bare" >"$scratch/staged.log"
[ -f "$stage$bare/share/applications/zorvel.desktop" ] || fail "the staged install is incomplete"
[ -f "$stage$bare/share/mime/packages/zorvel.xml" ] || fail "the staged install lacks the file types"
grep -qxF "Exec=$bare/bin/Zorvel %f" "$stage$bare/share/applications/zorvel.desktop" ||
    fail "the staged desktop entry does not name the program where it will be installed"
grep -q 'caches of .* are left to the package' "$scratch/staged.log" || fail "the staged install does not say it left the caches"
for cache in mime/globs2 mime/mime.cache applications/mimeinfo.cache; do
    [ ! -e "$stage$bare/share/$cache" ] || fail "the staged install made share/$cache, which is the package's business"
done
! grep -q "$stage" "$manifest" || fail "the manifest names files under DESTDIR"
mapfile -t staged <"$manifest"
make --no-print-directory -C "$source_dir" uninstall BUILD_DIR="$build" DESTDIR="$stage" >"$scratch/uninstall.log"
for file in "${staged[@]}"; do
    [ ! -e "$stage$file" ] || fail "the staged uninstall left $file"
done

# Without the tools, an install says what it skipped and still completes.
bare_prefix="$scratch/bare"
PATH=/nonexistent "$cmake" --install "$build" --prefix "$bare_prefix" >"$scratch/bare.log"
[ -f "$bare_prefix/share/applications/zorvel.desktop" ] || fail "an install without the tools is incomplete"
grep -q 'update-mime-database not found' "$scratch/bare.log" || fail "a missing update-mime-database goes unsaid"
grep -q 'update-desktop-database not found' "$scratch/bare.log" || fail "a missing update-desktop-database goes unsaid"
[ ! -e "$bare_prefix/share/mime/globs2" ] || fail "a mime database appeared without the tool"

# Uninstall the first install from its manifest (the later installs wrote theirs over it).
printf '%s\n' "${installed[@]}" >"$manifest"
make --no-print-directory -C "$source_dir" uninstall BUILD_DIR="$build" >"$scratch/uninstall.log"
for file in "${installed[@]}"; do
    [ ! -e "$file" ] && [ ! -L "$file" ] || fail "the uninstall left ${file#"$prefix"/}"
done
for dir in lib/zorvel share/zorvel; do
    [ ! -e "$prefix/$dir" ] || fail "the uninstall left $dir"
done
! grep -q 'zorvel' "$globs" || fail "the mime database still knows Zorvel's types after the uninstall"
! grep -q 'zorvel' "$cache" || fail "mimeinfo.cache still names zorvel.desktop after the uninstall"
echo "install tree complete and registered, then removed: ${#installed[@]} files, $sounds sounds"
