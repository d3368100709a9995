#!/usr/bin/env bash
# Start-up in a fresh prefix: a foreign window titled "Hide" keeps the program from starting (before
# it backs anything up); the first start creates the profile's two sections and backs the desktop's
# values up into "Store"; a second start ends at once with status 0 while the first runs on; the hidden
# frame is never visible; "Close" and WM_CLOSE only hide; OK with nothing changed writes all seven
# settings with their types.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop

# The user's own wallpaper as Windows keeps it (the style as text, as Windows writes it).
w_driver reg-set "$W_DESKTOP" Wallpaper REG_SZ 'C:\users\Public\own.bmp'
w_driver reg-set "$W_DESKTOP" WallpaperStyle REG_SZ 2
w_driver reg-set "$W_DESKTOP" TileWallpaper REG_SZ 0

# 1. Another program's hidden "Hide" window.
"$W_DRIVER_LOADER" "$W_DRIVER" hide Hide 0 >"$W_ROOT/standin.log" 2>&1 </dev/null &
standin=$!
w_track "$standin"
w_driver wait-window Hide 60 || w_fail "the stand-in's window never came"
w_start_program
w_wait_for "the refused start to end" 60 w_exited "$PROGRAM_PID"
rc=$(w_status_of "$PROGRAM_PID")
[ "$rc" -eq 0 ] || w_fail "a start beside a foreign \"Hide\" window ended with status $rc"
[ -z "$(w_reg "$W_STORE" NeedStore)" ] || w_fail "the refused start backed the wallpaper up"
w_driver post Hide "$W_WM_CLOSE" 0 0
w_driver wait-gone Hide 60 || w_fail "the stand-in did not end"

# 2. First start.
w_run_program
first=$PROGRAM_PID
w_driver reg-wait "$W_STORE" NeedStore 'REG_DWORD 0' 60 || w_fail "no backup flag"
w_expect_reg "$W_STORE" Wallpaper 'REG_SZ C:\users\Public\own.bmp'
w_expect_reg "$W_STORE" WallpaperStyle 'REG_DWORD 2'
w_expect_reg "$W_STORE" TileWallpaper 'REG_SZ 0'
# Both sections exist; "Settings" holds no values yet on a first start (the defaults are in force).
w_driver reg-values "$W_SETTINGS" >"$W_ROOT/settings.txt" || w_fail "no Settings key after the first start"
[ ! -s "$W_ROOT/settings.txt" ] || w_fail "the first start wrote settings: $(cat "$W_ROOT/settings.txt")"
w_driver reg-values "$W_STORE" >"$W_ROOT/store.txt" || w_fail "no Store key"
for v in "NeedStore REG_DWORD" "Wallpaper REG_SZ" "WallpaperStyle REG_DWORD" "TileWallpaper REG_SZ"; do
    grep -qxF "$v" "$W_ROOT/store.txt" || w_fail "Store lacks $v: $(cat "$W_ROOT/store.txt")"
done
w_driver windows | grep -F '"Hide"' | grep -q 'vis=0' || w_fail "the frame is visible or missing"

# 3. Second start: ends at once, status 0; the first runs on and its window is the only "Hide".
w_start_program
second=$PROGRAM_PID
w_wait_for "the second start to end" 60 w_exited "$second"
rc=$(w_status_of "$second")
[ "$rc" -eq 0 ] || w_fail "the second start ended with status $rc"
kill -0 "$first" || w_fail "the first instance ended"
[ "$(w_driver windows | grep -cF '"Hide"')" -eq 1 ] || w_fail "more than one \"Hide\" window"

# 4. "Close" and WM_CLOSE only hide: no question, still running.
w_command "$W_ID_HIDE"
w_driver post "$W_FRAME" "$W_WM_CLOSE" 0 0
w_driver dialog Question 2 2>/dev/null && w_fail "WM_CLOSE asked the exit question"
w_driver find "$W_FRAME" || w_fail "WM_CLOSE ended the program"
kill -0 "$first" || w_fail "the program ended on WM_CLOSE"

# 5. OK with nothing changed: all seven values, with their types and the defaults.
w_command "$W_ID_PROPERTIES"
w_driver dialog Properties 60 || w_fail "no Properties dialog"
w_driver click Properties 1
w_driver dialog-gone Properties 60 || w_fail "OK did not close the dialog"
w_driver reg-wait "$W_SETTINGS" Seconds 'REG_DWORD 0' 60 || w_fail "the settings were not saved"
w_expect_reg "$W_SETTINGS" StartPath 'REG_SZ C:\'
w_expect_reg "$W_SETTINGS" IncludeSubflders 'REG_DWORD 0'
w_expect_reg "$W_SETTINGS" AutoRun 'REG_DWORD 1'
w_expect_reg "$W_SETTINGS" Minute 'REG_DWORD 10'
w_expect_reg "$W_SETTINGS" Hour 'REG_DWORD 0'
w_expect_reg "$W_SETTINGS" Layout 'REG_DWORD 0'
[ -z "$(w_reg "$W_SETTINGS" IncludeSubfolders)" ] || w_fail "the subfolder flag under another spelling"
echo PASS
