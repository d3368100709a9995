#!/usr/bin/env bash
# The Debian package as a user gets it: lintian and appstreamcli find nothing, its dependencies name
# the libraries the image library opens at run time, `apt-get install ./murello_*.deb` installs it on
# this machine, the installed program runs from /usr under a private Xvfb (its image library found in
# its private folder, a TIFF picture decoded through the run-time libtiff) and ends on SIGTERM, and
# `apt-get purge` leaves no file of it behind.
# Usage: deb.sh PACKAGE.deb DECIMALS (the version as the program shows it: 1.400)
# Needs root (or sudo without a password) for apt-get; exits 77 (skipped) without it, or when a murello
# package that this test did not install is already there (it would be removed).
set -euo pipefail
deb=$(realpath "$1")
decimals=$2
here=$(dirname "$(realpath "$0")")
. "$here/../linux/e2e/harness.sh"

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo=(sudo -n)
    else
        echo "SKIP: installing a package needs root or sudo without a password"
        exit 77
    fi
fi
apt_get() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
installed() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qx installed; }

# One run at a time on this machine: the package is installed machine-wide.
exec 8>"${TMPDIR:-/tmp}/murello-deb-test.lock"
flock -w 900 8 || e2e_fail "another run of this test holds the lock"
if installed murello; then
    echo "SKIP: a murello package is installed on this machine; this test would remove it"
    exit 77
fi

e2e_setup
work="$E2E_ROOT/deb"
mkdir -p "$work"

# --- The package itself.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = murello ] || e2e_fail "package name $(field Package)"
depends=$(field Depends)
for needed in 'libqt6widgets6' 'libtiff[0-9]' 'libgraphicsmagick'; do
    grep -qE "(^|, )$needed" <<<"$depends" || e2e_fail "Depends lacks $needed: $depends"
done
# Every remaining tag is overridden with its reason in packaging/debian/lintian-overrides.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; e2e_fail "lintian"; }
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate --pedantic --no-net "$work/root/usr/share/metainfo/"*.metainfo.xml >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; e2e_fail "appstreamcli validate"; }

# --- Installed on this machine. Packages apt pulls in for it are noted, to be taken out again.
dpkg-query -W -f='${Package}\n' | sort >"$work/packages.before"
(cd "$(dirname "$deb")" && apt_get install -y --no-install-recommends "./$(basename "$deb")") >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; e2e_fail "apt-get install ./$(basename "$deb")"; }
dpkg-query -W -f='${Package}\n' | sort >"$work/packages.after"
comm -13 "$work/packages.before" "$work/packages.after" | grep -vx murello >"$work/pulled-in" || true
purge() {
    if installed murello; then apt_get purge -y murello >>"$work/purge.log" 2>&1 || true; fi
    if [ -s "$work/pulled-in" ]; then
        # shellcheck disable=SC2046
        apt_get purge -y $(cat "$work/pulled-in") >>"$work/purge.log" 2>&1 || true
    fi
}
trap 'purge; e2e_cleanup' EXIT
dpkg-query -L murello | sort >"$work/files"

[ "$(command -v murello)" = /usr/bin/murello ] || e2e_fail "murello is not /usr/bin/murello: $(command -v murello)"
libdir=$(dirname "$(grep '/libgravlet\.so$' "$work/files")")
case $libdir in /usr/lib/*/murello | /usr/lib/murello) ;; *) e2e_fail "libgravlet.so in $libdir, not a private folder" ;; esac
# The launcher opens the program's library from the private folder, and that its image library from
# beside it for each conversion (linked, it would stay mapped while the program waits).
[ -f "$libdir/libmurello-program.so" ] || e2e_fail "no libmurello-program.so in $libdir"
LD_LIBRARY_PATH='' ldd /usr/bin/murello | grep -q 'libQt6' && e2e_fail "the launcher links the toolkit"
LD_LIBRARY_PATH='' ldd "$libdir/libmurello-program.so" | grep -q 'libgravlet' &&
    e2e_fail "the program's library links the image library"
desktop-file-validate /usr/share/applications/murello.desktop || e2e_fail "menu entry"

# The installed program: its version, and under a private Xvfb its first picture (a TIFF: libtiff is
# opened at run time, so only the package's Depends bring it) becomes the bitmap on show; SIGTERM ends
# it, status 0.
out=$(/usr/bin/murello --version 2>&1) || e2e_fail "murello --version: $out"
grep -qwF "$decimals" <<<"$out" || e2e_fail "murello --version says \"$out\", not $decimals"
e2e_start_xvfb
mkdir -p "$HOME/Pictures"
gm convert -size 40x30 xc:'#345678' "TIFF:$HOME/Pictures/one.tif"
e2e_write_profile "\"StartPath\"=\"$HOME/Pictures\"" '"AutoRun"=dword:00000000'
export MURELLO=/usr/bin/murello
LD_LIBRARY_PATH='' e2e_start_murello
e2e_wait_for "the installed program's first bitmap" 20 test -s "$XDG_DATA_HOME/Murello/Wallpaper/ONE.bmp"
kill -TERM "$MURELLO_PID"
e2e_wait_for "the end on SIGTERM" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM"

# --- Purged: dpkg forgets it, and none of its files, nor a folder of its own, is left.
apt_get purge -y murello >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; e2e_fail "apt-get purge"; }
dpkg-query -W -f='${db:Status-Status}' murello 2>/dev/null | grep -qx installed && e2e_fail "still installed after purge"
left=()
while IFS= read -r path; do
    # Folders other packages share (/usr/share/icons/hicolor/...) stay; ours must go.
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        [ -n "$(dpkg-query -S "$path" 2>/dev/null)" ] && continue
        [ -n "$(ls -A "$path" 2>/dev/null)" ] && continue
    fi
    [ -e "$path" ] || [ -L "$path" ] || continue
    left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || e2e_fail "left after purge: ${left[*]}"
stray=$(find /usr /etc /opt /var/lib/dpkg/info -xdev -iname '*murello*' 2>/dev/null | head -n 20)
[ -z "$stray" ] || e2e_fail "left after purge: $stray"
echo PASS
