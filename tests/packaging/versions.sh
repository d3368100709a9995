#!/usr/bin/env bash
# Every package shows the project's version (project() in CMakeLists.txt): the Debian package's
# Version, its change log, AppStream release and manual page; the Windows zip's read-me and the
# version resources of Murello.exe and of the installer, in the three-decimal form the About box
# prints (1.4 -> 1.400), and Murello.exe's manifest (1.4.0.0). The About line itself is checked by the dialogs' unit tests; the installed
# packages' own entries by deb.sh and windows.sh.
# Usage: versions.sh VERSION DECIMALS DIST_FOLDER
set -euo pipefail
version=$1
decimals=$2
dist=$3
here=$(dirname "$(realpath "$0")")
fail() { echo "FAIL: $*" >&2; exit 1; }

project=$(sed -n 's/^project(Murello VERSION \([0-9.]*\)[ )].*/\1/p' "$here/../../CMakeLists.txt")
[ "$version" = "$project" ] || fail "the build says version $version, project() says $project"
[ "$decimals" = "$(LC_ALL=C printf '%.3f' "$version")" ] || fail "$decimals is not $version with three decimals"

work=$(mktemp -d "${TMPDIR:-/tmp}/murello-versions.XXXXXX")
trap 'rm -rf "$work"' EXIT

deb=$(find "$dist" -maxdepth 1 -name 'murello_*.deb' | head -n1)
[ -n "$deb" ] || fail "no Debian package in $dist"
[ "$(basename "$deb")" = "murello_${version}_$(dpkg --print-architecture).deb" ] || fail "package file $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's Version is $(dpkg-deb -f "$deb" Version)"
dpkg-deb -x "$deb" "$work/deb"
zcat "$work/deb/usr/share/doc/murello/changelog.gz" | head -n1 | grep -qF "murello ($version)" ||
    fail "the change log's latest entry is not $version"
grep -qF "<release version=\"$version\"" "$work/deb/usr/share/metainfo/"*.metainfo.xml ||
    fail "the AppStream release is not $version"
zcat "$work/deb/usr/share/man/man1/murello.1.gz" | grep -m1 '^\.TH' | grep -qF "\"Murello $version\"" ||
    fail "the manual page does not name version $version"

# The UTF-16 text of a version-resource string (FileVersion, ProductVersion) in a Windows program.
pe_version_string() {
    local key
    key=$(printf '%s' "$2" | sed 's/./&\\x00/g')
    LC_ALL=C grep -aoP "$key(\\x00\\x00)+\\K([0-9.]\\x00)+" "$1" | head -n1 | tr -d '\0'
}
zip=$(find "$dist" -maxdepth 1 -name 'Murello-*.zip' | head -n1)
setup=$(find "$dist" -maxdepth 1 -name 'Murello-*-setup.exe' | head -n1)
if [ -n "$zip" ] || [ -n "$setup" ]; then
    [ "$(basename "$zip")" = "Murello-$version-win32.zip" ] || fail "zip file $(basename "$zip")"
    [ "$(basename "$setup")" = "Murello-$version-win32-setup.exe" ] || fail "installer file $(basename "$setup")"
    unzip -q "$zip" -d "$work/zip"
    grep -qF "Murello $decimals" "$work/zip/Murello/README.txt" || fail "the read-me does not name version $decimals"
    manifest=$(LC_ALL=C grep -aoP '<assemblyIdentity type="win32" name="Murello" version="\K[0-9.]+' \
        "$work/zip/Murello/Murello.exe" | head -n1)
    [ "$manifest" = "$version.0.0" ] || fail "Murello.exe's manifest says version \"$manifest\", not $version.0.0"
    for pe in "$work/zip/Murello/Murello.exe" "$setup"; do
        for key in FileVersion ProductVersion; do
            got=$(pe_version_string "$pe" "$key")
            [ "$got" = "$decimals" ] || fail "$(basename "$pe") has $key \"$got\", not $decimals"
        done
    done
else
    echo "no Windows packages in $dist: their versions not checked"
fi
echo PASS
