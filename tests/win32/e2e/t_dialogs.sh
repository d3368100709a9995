#!/usr/bin/env bash
# The two dialogs against the running program: Properties from the tray's double click, filled from
# the settings, Apply disabled until something changes; minutes 61 refused with the range message and
# the field selected; Apply with another folder restarts the show there; "Auto run program" makes and
# removes Murello.lnk in the Startup folder; About shows the version line and each link hands its
# address to the shell.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop
w_quad "$W_ROOT/a/a1.bmp"
w_quad "$W_ROOT/a/a2.gif"
w_quad "$W_ROOT/b/b1.bmp"
w_quad "$W_ROOT/b/b2.tga"
folder_a=$(w_winpath "$W_ROOT/a")
folder_b=$(w_winpath "$W_ROOT/b")
w_settings "StartPath=REG_SZ:$folder_a" Hour=REG_DWORD:0 Minute=REG_DWORD:0 Seconds=REG_DWORD:1 \
    Layout=REG_DWORD:3 AutoRun=REG_DWORD:0 IncludeSubflders=REG_DWORD:1
w_run_program
w_driver watch-wallpaper 60 A1.bmp >/dev/null || w_fail "the show did not start in folder a"

# 1. The double click on the icon opens Properties, filled from the settings.
w_tray "$W_WM_LBUTTONDBLCLK"
w_driver dialog Properties 60 || w_fail "no Properties dialog on the double click"
P=Properties
w_expect text $P 2012 "$folder_a"
for pair in 2015=0 2014=0 2016=1; do w_expect text $P "${pair%=*}" "${pair#*=}"; done
for pair in 2013=1 2011=0 2008=0 2007=0 2009=0 2010=1; do w_expect checked $P "${pair%=*}" "${pair#*=}"; done
w_expect enabled $P 3003 0 # although filling the controls put text into every edit
# A second double click, and the menu command, while it is open: still one dialog.
w_tray "$W_WM_LBUTTONDBLCLK"
w_command "$W_ID_PROPERTIES"
w_driver send "$W_FRAME" 0 0 0 >/dev/null || w_fail "the frame does not answer while the dialog is open"
[ "$(w_driver windows | grep -c 'vis=1 #32770 "Properties"')" -eq 1 ] || w_fail "a second Properties dialog"

# 2. Minutes 61: the range message, the field selected, nothing handed over.
w_driver set-text $P 2014 61
w_wait_for "Apply enabled by typing" 30 w_is enabled $P 3003 1
w_driver click $P 1
w_driver dialog Murello 60 || w_fail "no message box for minutes 61"
said=$(w_driver statics Murello 5)
grep -qxF "Please enter an integer between 0 and 60." <<<"$said" || w_fail "the message box says: $said"
w_driver click Murello 1
w_driver dialog-gone Murello 30 || w_fail "the message box did not close"
w_driver dialog $P 5 || w_fail "the dialog closed on a refused value"
# The dialog gets the focus back once the box has gone: waited for.
focus_on_minutes() { [ "$(w_driver focus $P)" = "2014 0 2 2" ]; }
wait_until 30 focus_on_minutes ||
    w_fail "after the message the focus and selection are \"$(w_driver focus $P 2>&1)\", not the whole minutes field"
w_expect_reg "$W_SETTINGS" Minute 'REG_DWORD 0' # as written before the start: nothing handed over

# 3. Apply with folder b: the show restarts there at once, the dialog stays open.
w_driver set-text $P 2014 0
w_driver set-text $P 2012 "$folder_b"
w_driver click $P 3003
w_driver reg-wait "$W_SETTINGS" StartPath "REG_SZ $folder_b" 30 || w_fail "Apply did not save the folder"
w_wait_for "Apply disabled after a good Apply" 30 w_is enabled $P 3003 0
w_driver watch-wallpaper 60 B1.bmp B2.bmp >"$W_ROOT/b.txt" || w_fail "the show did not move to folder b"
# From here on only folder b's pictures (one worker goes on, walking the new folder).
w_driver watch-wallpaper 4 NEVER.bmp >"$W_ROOT/after.txt" 2>/dev/null || true
grep -qE '\\A[12]\.bmp' "$W_ROOT/after.txt" && w_fail "a picture of the old folder after the change: $(cat "$W_ROOT/after.txt")"
w_driver dialog $P 2 || w_fail "Apply closed the dialog"

# 4. "Auto run program" ticked, OK: Murello.lnk in the Startup folder, pointing at the program.
w_driver click $P 2011
w_expect checked $P 2011 1
w_driver click $P 1
w_driver dialog-gone $P 30 || w_fail "OK did not close the dialog"
w_wait_for "Murello.lnk in the Startup folder" 30 test -f "$W_STARTUP/Murello.lnk"
target=$(w_driver resolve-lnk "$(w_winpath "$W_STARTUP/Murello.lnk")") || w_fail "Murello.lnk does not resolve"
[ "${target,,}" = "$(w_winpath "$W_EXE" | tr '[:upper:]' '[:lower:]')" ] || w_fail "Murello.lnk points at \"$target\""
w_expect_reg "$W_SETTINGS" AutoRun 'REG_DWORD 1'
# Cleared, OK: the link is gone, and so is one left in the old place under the Windows folder.
old_startup="$W_C/windows/Start Menu/Programs/StartUp"
mkdir -p "$old_startup"
w_driver make-lnk "$(w_winpath "$old_startup/Murello.lnk")" "$(w_winpath "$W_EXE")"
w_command "$W_ID_PROPERTIES"
w_driver dialog $P 60 || w_fail "no Properties dialog from the menu command"
w_driver click $P 2011
w_expect checked $P 2011 0
w_driver click $P 1
w_driver dialog-gone $P 30 || w_fail "OK did not close the dialog"
w_wait_for "Murello.lnk removed" 30 test ! -e "$W_STARTUP/Murello.lnk"
w_wait_for "the old place's Murello.lnk removed" 30 test ! -e "$old_startup/Murello.lnk"
w_expect_reg "$W_SETTINGS" AutoRun 'REG_DWORD 0'

# 5. About: the version line, and each link's address reaching the shell's handler.
w_command "$W_ID_APP_ABOUT"
w_driver dialog About 60 || w_fail "no About dialog"
version=$(w_driver text About 2018)
[ "$(head -n1 <<<"$version")" = "Murello version 1.400" ] || w_fail "the version text is \"$version\""
rm -f "$W_URL_LOG"
expected=()
for pair in 2017:2021 4009:4003 2004:2022; do
    address=$(w_driver text About "${pair#*:}")
    [ -n "$address" ] || w_fail "the address edit ${pair#*:} is empty"
    expected+=("$address")
    w_driver click About "${pair%:*}"
    w_wait_for "the shell to hand over $address" 60 grep -qxF "$address" "$W_URL_LOG"
done
case ${expected[2]} in mailto:*) ;; *) w_fail "the e-mail address is not a mailto: address: ${expected[2]}" ;; esac
case ${expected[1]} in ftp://*) ;; *) w_fail "the FTP address is not an ftp: address: ${expected[1]}" ;; esac
case ${expected[0]} in http://* | https://*) ;; *) w_fail "the web address is not a web address: ${expected[0]}" ;; esac
# A link clicked again hands its address again; the dialog stays open until "Close".
w_driver click About 2017
w_wait_for "the web address handed over twice" 60 w_lines "$W_URL_LOG" "${expected[0]}" 2
w_driver dialog About 2 || w_fail "a link closed the About dialog"
w_driver click About 2
w_driver dialog-gone About 30 || w_fail "\"Close\" did not close the About dialog"
kill -0 "$PROGRAM_PID" || w_fail "the program ended"
echo PASS
