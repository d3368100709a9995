#!/usr/bin/env bash
# The Windows packages under Wine, as a user meets them. The installer, run silently, puts the
# program in %LOCALAPPDATA%\Programs\Murello with a Start menu entry and an "Add or remove programs"
# entry (version, icon, uninstaller) under HKCU; the installed program starts and shows its first
# picture; the silent uninstaller ends it as the end of a session does (status 0, no question), and
# removes the files, the Start menu entry, the Startup shortcut and its entry, keeping the settings by
# default and removing them with /REMOVESETTINGS (the user's own wallpaper put back first). The
# portable zip holds the program, its DLL and the read-me, and runs from any folder. Another program's
# window titled "Hide" is not taken for Murello's; the backup comes back also when the combined bitmap of
# several monitors is on show; an uninstall that cannot remove the program's files says so and keeps
# its entry and the settings. (The files' versions: versions.sh.)
# Usage: windows.sh SETUP.exe PORTABLE.zip VERSION_DECIMALS DRIVER.exe PREFIX_DIR
# PREFIX_DIR holds the booted prefix of the 32-bit Windows build tree (its wine/shared, made there if
# missing), which the Windows tests share: the test runs in a light copy of it.
# Exits 77 (skipped) when wine or Xvfb is missing.
set -euo pipefail
setup=$(realpath "$1")
zip=$(realpath "$2")
decimals=$3
driver=$(realpath "$4")
template=$(realpath -m "${5:?the folder of the booted prefix}")

for tool in wine wineserver Xvfb unzip; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

fail() {
    echo "FAIL: $*" >&2
    [ -s "${root:-/nonexistent}/program.log" ] && { echo "--- program output:" >&2; tail -n 30 "$root/program.log" >&2; }
    exit 1
}
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do child_signal TERM "$pid"; done
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k >/dev/null 2>&1 || true
        timeout 20 wineserver -w >/dev/null 2>&1 || true
    fi
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ -n "${xvfb:-}" ]; then
        child_signal TERM "$xvfb"
        wait "$xvfb" 2>/dev/null || true
    fi
    [ -n "${root:-}" ] && [ -z "${KEEP:-}" ] && rm -rf "$root"
    return 0
}
. "$(dirname "$0")/../lib/waits.sh"
. "$(dirname "$0")/../lib/children.sh"
# shellcheck disable=SC2034
WAIT_POLL=0.2 # every try runs a Windows program
wait_for() {
    local desc=$1 seconds=$2
    shift 2
    wait_until "$seconds" "$@" || fail "timed out after ${seconds}s waiting for $desc"
}
exited() { ! child_running "$1"; }
track() {
    pids+=("$1")
    child_track "$1"
}
# Wine's helpers inherit output handles and may hold a pipe open long after they end: files only.
w() { wine "$@" >>"$root/wine.log" 2>&1 </dev/null; }
reg_value() {
    local out="$root/reg.out"
    wine reg query "$1" /v "$2" >"$out" 2>/dev/null </dev/null || return 1
    # "    Name    REG_SZ    value" becomes "REG_SZ value".
    tr -d '\r' <"$out" | sed -n "s/^ *$2 \{4\}\([A-Z_]*\) \{4\}/\1 /p"
}
has_key() { wine reg query "$1" >"$root/reg.out" 2>/dev/null </dev/null; }
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
root=$(mktemp -d "${TMPDIR:-/tmp}/murello-windows-packages.XXXXXX")
trap cleanup EXIT
export HOME="$root/home" WINEPREFIX="$root/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY WINESERVER WINELOADER
mkdir -p "$HOME"

# --- The portable zip: exactly the program, its DLL, the read-me and the licences of the libraries in
# the DLL, in a folder of their own.
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort | tr '\n' ' ')
[ "$listing" = "Murello/Gravlet.dll Murello/Licences.txt Murello/Murello.exe Murello/README.txt " ] ||
    fail "the zip holds: $listing"
licences=$(unzip -p "$zip" Murello/Licences.txt)
for library in libjpeg-turbo tiff libpng1.6 giflib libwebp xz-utils zlib; do
    grep -qF "==== $library ====" <<<"$licences" || fail "Licences.txt lacks $library"
done
unzip -q "$zip" -d "$root/portable"

# --- A copy of the booted prefix (virtual desktop, no crash dialog), on a private X server. It is
# made under its lock when missing, so this may wait for a Windows test run that makes it.
bash "$(dirname "$0")/../../cmake/wine-prefix" "$template" "$driver" --copy "$WINEPREFIX" >>"$root/wine.log" 2>&1 ||
    fail "no prefix from $template (see its setup.log)"
: >"$root/display"
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$root/display" 2>"$root/xvfb.log" &
xvfb=$!
child_track "$xvfb"
wait_for "Xvfb to name its display" 10 test -s "$root/display"
export DISPLAY=":$(head -n1 "$root/display")"
user=$(whoami)
profile="$WINEPREFIX/drive_c/users/$user"
instdir="$profile/AppData/Local/Programs/Murello"
menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
startup="$menu/StartUp"
wallpapers="$profile/AppData/Local/Murello/Wallpaper"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Murello'
settings_key='HKCU\Software\Murello'
desktop_key='HKCU\Control Panel\desktop'

# The user's own wallpaper, and a picture folder for the program.
mkdir -p "$root/pics" "$WINEPREFIX/drive_c/own"
gm convert -size 64x48 'xc:rgb(200,30,30)' "BMP3:$root/pics/one.bmp"
gm convert -size 64x48 'xc:rgb(90,20,120)' "BMP3:$WINEPREFIX/drive_c/own/own.bmp"
w reg add "$desktop_key" /v Wallpaper /t REG_SZ /d 'C:\own\own.bmp' /f
choose_pictures() {
    w reg add 'HKCU\Software\Murello\Murello\Settings' /v StartPath /t REG_SZ /d "$(winpath "$root/pics")" /f
    w reg add 'HKCU\Software\Murello\Murello\Settings' /v AutoRun /t REG_DWORD /d 0 /f
}
choose_pictures

install() {
    local rc=0
    wine "$setup" /S >>"$root/wine.log" 2>&1 </dev/null || rc=$?
    [ "$rc" -eq 0 ] || fail "the silent install ended with status $rc"
    local f
    for f in Murello.exe Gravlet.dll README.txt Licences.txt Uninstall.exe; do
        [ -f "$instdir/$f" ] || fail "not installed: %LOCALAPPDATA%\\Programs\\Murello\\$f"
    done
    cmp -s "$instdir/Murello.exe" "$root/portable/Murello/Murello.exe" || fail "the installer and the zip hold different programs"
    [ -f "$menu/Murello.lnk" ] || fail "no Start menu entry"
    [ "$(reg_value "$uninstall_key" DisplayName)" = "REG_SZ Murello" ] || fail "no \"Add or remove programs\" entry"
    [ "$(reg_value "$uninstall_key" DisplayVersion)" = "REG_SZ $decimals" ] ||
        fail "the entry's version is \"$(reg_value "$uninstall_key" DisplayVersion)\", not $decimals"
    reg_value "$uninstall_key" DisplayIcon | grep -qiF 'Programs\Murello\Murello.exe,0' || fail "the entry has no icon"
    reg_value "$uninstall_key" UninstallString | grep -qiF 'Programs\Murello\Uninstall.exe' || fail "the entry has no uninstaller"
}

# Starts the installed program and waits for its first picture on show.
start_program() {
    rm -rf "$wallpapers"
    wine "$instdir/Murello.exe" >>"$root/program.log" 2>&1 </dev/null &
    program=$!
    track "$program"
    wait_for "the installed program's first picture" 40 test -s "$wallpapers/ONE.bmp"
    # Its start at logon, as "Auto run program" leaves it: a shortcut to the installed program.
    mkdir -p "$startup"
    cp "$menu/Murello.lnk" "$startup/Murello.lnk"
}

# The uninstaller runs from a copy of itself, Au_.exe, in a folder of its own.
uninstaller_gone() {
    local pid
    for pid in $(pgrep -f 'Au_\.exe'); do
        ! grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null || return 1
    done
}
# Written by "Next picture on the desktop's menu"; each uninstall must take it away.
desktop_menu_key='HKCU\Software\Classes\DesktopBackground\Shell\Murello.Next'
# Runs the uninstaller silently and waits for it and the program.
uninstall() {
    child_running "$program" || fail "the program ended before the uninstaller ran"
    w reg add "$desktop_menu_key" /v MUIVerb /t REG_SZ /d 'Next desktop background' /f
    wine "$instdir/Uninstall.exe" /S "$@" >>"$root/wine.log" 2>&1 </dev/null || fail "the uninstaller did not start"
    wait_for "the program to end" 30 exited "$program"
    local rc=0
    wait "$program" || rc=$?
    [ "$rc" -eq 0 ] || fail "the program ended with status $rc: it did not end as at logoff"
    wait_for "the uninstaller to end" 60 uninstaller_gone
    [ ! -e "$instdir" ] || fail "left after uninstall: $(find "$instdir" | tr '\n' ' ')"
    [ ! -e "$menu/Murello.lnk" ] || fail "the Start menu entry is left"
    [ ! -e "$startup/Murello.lnk" ] || fail "the Startup shortcut is left"
    ! has_key "$uninstall_key" || fail "the \"Add or remove programs\" entry is left"
    ! has_key "$desktop_menu_key" || fail "the desktop menu's command is left"
}

# 1. Install, start, uninstall keeping the settings: the profile and the program's backup stay. While
# each runs another program shows a window titled "Hide" as Murello's is: neither takes it for Murello.
impostor() {
    wine "$driver" hide Hide 600 >>"$root/wine.log" 2>&1 </dev/null &
    impostor=$!
    track "$impostor"
    wait_for "the other program's window" 20 wine "$driver" find Hide
}
impostor
install
child_running "$impostor" || fail "the installer ended another program's \"Hide\" window"
kill "$impostor"
wait_for "the other program to end" 20 exited "$impostor"
start_program
impostor
[ "$(reg_value 'HKCU\Software\Murello\Murello\Store' NeedStore)" = "REG_DWORD 0x0" ] || fail "the program took no backup"
uninstall
has_key "$settings_key" || fail "the settings went although they were to be kept"
[ "$(reg_value 'HKCU\Software\Murello\Murello\Settings' StartPath)" = "REG_SZ $(winpath "$root/pics")" ] ||
    fail "the kept settings changed"
child_running "$impostor" || fail "the uninstaller ended another program's \"Hide\" window"
kill "$impostor"

# 2. Install again over the kept settings, start, uninstall with /REMOVESETTINGS: the profile goes,
# the user's own wallpaper (backed up at the first start) is back, the program's folder goes.
install
start_program
reg_value "$desktop_key" Wallpaper | grep -qi 'Murello\\Wallpaper\\ONE\.bmp' || fail "the program's picture is not on show"
uninstall /REMOVESETTINGS
! has_key "$settings_key" || fail "the settings are left after /REMOVESETTINGS"
[ "$(reg_value "$desktop_key" Wallpaper)" = 'REG_SZ C:\own\own.bmp' ] ||
    fail "the user's own wallpaper is not back: $(reg_value "$desktop_key" Wallpaper)"
[ ! -e "$profile/AppData/Local/Murello" ] || fail "the program's folder is left: $(find "$profile/AppData/Local/Murello" | tr '\n' ' ')"

# 2b. Several monitors: the desktop names the combined bitmap beside the Wallpaper folder (Wine shows one
# monitor, so the desktop is told so by hand). /REMOVESETTINGS still puts the user's wallpaper back.
choose_pictures
install
start_program
[ "$(reg_value 'HKCU\Software\Murello\Murello\Store' Wallpaper)" = 'REG_SZ C:\own\own.bmp' ] ||
    fail "the program took no backup of the user's own wallpaper"
cp "$wallpapers/ONE.bmp" "$wallpapers/../spanned-a.bmp"
w reg add "$desktop_key" /v Wallpaper /t REG_SZ /d 'C:\users\'"$user"'\AppData\Local\Murello\spanned-a.bmp' /f
uninstall /REMOVESETTINGS
[ "$(reg_value "$desktop_key" Wallpaper)" = 'REG_SZ C:\own\own.bmp' ] ||
    fail "with the combined bitmap on show the user's own wallpaper is not back: $(reg_value "$desktop_key" Wallpaper)"
[ ! -e "$profile/AppData/Local/Murello" ] || fail "the program's folder is left: $(find "$profile/AppData/Local/Murello" | tr '\n' ' ')"

# 2c. A file of the program's that cannot be removed (here: in use, a program running from it): the
# uninstall fails and says so, and keeps its entry and the settings, so that it can be run again.
choose_pictures
install
cp "$driver" "$instdir/Murello.exe"
wine "$instdir/Murello.exe" hide Other 600 >>"$root/wine.log" 2>&1 </dev/null &
holder=$!
track "$holder"
wait_for "the program that holds Murello.exe" 20 wine "$driver" find Other
wine "$instdir/Uninstall.exe" /S >>"$root/wine.log" 2>&1 </dev/null || fail "the uninstaller did not start"
wait_for "the uninstaller to remove what it can" 60 sh -c "[ ! -e '$instdir/README.txt' ]"
wait_for "the uninstaller to end" 60 uninstaller_gone
[ -f "$instdir/Murello.exe" ] || fail "Murello.exe went although it was in use"
has_key "$uninstall_key" || fail "the uninstall failed, but its entry went"
has_key "$settings_key" || fail "the uninstall failed, but the settings went"
kill "$holder"
wait_for "the program that held Murello.exe to end" 20 exited "$holder"
wine "$instdir/Uninstall.exe" /S /REMOVESETTINGS >>"$root/wine.log" 2>&1 </dev/null || fail "the second uninstall did not start"
wait_for "the second uninstall to remove the program" 60 sh -c "[ ! -e '$instdir' ]"
wait_for "the second uninstall to end" 60 uninstaller_gone
! has_key "$uninstall_key" || fail "the entry is left after the second uninstall"

# 3. The portable copy runs from any folder with nothing installed.
choose_pictures
wine "$root/portable/Murello/Murello.exe" >>"$root/program.log" 2>&1 </dev/null &
track $!
wait_for "the portable program's first picture" 40 test -s "$wallpapers/ONE.bmp"
echo PASS
