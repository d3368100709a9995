#!/usr/bin/env bash
# The harness itself, without the program: the virtual desktop's size and work area, a hidden
# window titled "Hide" found by its title, typed registry values written and read back, a shell link
# made and resolved, an address handed to the shell reaching the stand-in handler, and a screenshot
# showing the bare desktop's own colour; a tray icon found on the taskbar and clicked for real.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup
w_start_desktop
m=$(w_driver metrics)
[ "$m" = "1024x768 work 0,0,1024,748" ] || w_fail "desktop metrics: $m"

"$W_DRIVER_LOADER" "$W_DRIVER" hide Hide 0 >"$W_ROOT/standin.log" 2>&1 </dev/null &
w_track $!
w_driver wait-window Hide 60 || w_fail "the stand-in's hidden \"Hide\" window was not found"
w_driver find "Hide " && w_fail "a title with a trailing blank matched \"Hide\""
w_driver post Hide "$W_WM_CLOSE" 0 0
w_driver wait-gone Hide 60 || w_fail "the stand-in did not end on WM_CLOSE"

# A message box: its text read, a button clicked.
"$W_DRIVER_LOADER" "$W_DRIVER" message-box Question "Want you restore the old wallpaper?" >"$W_ROOT/answer.txt" 2>&1 </dev/null &
box=$!
w_track "$box"
w_answer_exit 7
w_wait_for "the message box to end" 60 w_exited "$box"
[ "$(tr -d '\r' <"$W_ROOT/answer.txt")" = 7 ] || w_fail "the box answered $(cat "$W_ROOT/answer.txt")"

key='HKCU\Software\MurelloE2e'
w_driver reg-set "$key" Text REG_SZ 'C:\Pics'
w_driver reg-set "$key" Number REG_DWORD 10
w_driver reg-set "$key" Raw REG_3 2f70
w_expect_reg "$key" Text 'REG_SZ C:\Pics'
w_expect_reg "$key" Number 'REG_DWORD 10'
w_expect_reg "$key" Raw 'REG_3 2f70'
[ -z "$(w_reg "$key" Missing)" ] || w_fail "a missing value was read"

mkdir -p "$W_ROOT/pics"
gm convert -size 8x8 xc:red "$W_ROOT/pics/target.bmp"
w_driver make-lnk "$(w_winpath "$W_ROOT/pics/link.lnk")" "$(w_winpath "$W_ROOT/pics/target.bmp")"
got=$(w_driver resolve-lnk "$(w_winpath "$W_ROOT/pics/link.lnk")")
[ "${got,,}" = "$(w_winpath "$W_ROOT/pics/target.bmp" | tr '[:upper:]' '[:lower:]')" ] ||
    w_fail "the link resolves to \"$got\""
startup=$(w_driver known-folder startup)
[ "$startup" = "C:\\users\\$W_USER\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp" ] ||
    w_fail "Startup folder: $startup"

w_driver shell-open 'https://example.invalid/a?b=1' || w_fail "the shell did not open the address"
w_wait_for "the stand-in handler's log" 60 grep -qxF 'https://example.invalid/a?b=1' "$W_URL_LOG"

# A tray icon found on the taskbar by comparing strips; real clicks on it reach its window as the
# callback message with the mouse message in lParam.
w_taskbar "$W_ROOT/before.rgb"
"$W_DRIVER_LOADER" "$W_DRIVER" tray-icon TrayStandIn 'C:\tray.log' >"$W_ROOT/tray.log" 2>&1 </dev/null &
w_track $!
w_find_tray_icon "$W_ROOT/before.rgb"
w_double_click "double click on the icon" "$TRAY_X" "$TRAY_Y" grep -qx "130 $W_WM_LBUTTONDBLCLK" "$W_C/tray.log"
w_click "$TRAY_X" "$TRAY_Y" 3
w_wait_for "a right click on the icon" 30 grep -qx "130 $W_WM_RBUTTONUP" "$W_C/tray.log"
w_driver post TrayStandIn "$W_WM_CLOSE" 0 0

# The processor-time measurement of the idle checks sees a busy Windows program.
"$W_DRIVER_LOADER" "$W_DRIVER" spin 30 >/dev/null 2>&1 </dev/null &
spinner=$!
w_track "$spinner"
w_wait_for "the spinner to run as itself" 60 grep -qx Driver.exe "/proc/$spinner/comm"
# A loaded machine gives it less than a core: waited for until it has used 0.4 s, which the spinner
# started elsewhere (start.exe's PID, say) would never show.
before=$(w_cpu_ticks "$spinner")
spun() { [ $(($(w_cpu_ticks "$spinner") - before)) -ge $(($(getconf CLK_TCK) * 2 / 5)) ]; }
w_wait_for "the busy loop's processor time measured" 25 spun
kill "$spinner"

# Once the windows above have gone and the desktop has painted where they were.
bare() { w_shot "$W_ROOT/bare.png" && w_near "$(w_pixel "$W_ROOT/bare.png" 500 300)" "37 111 149" 2; }
wait_until 30 bare || w_fail "the bare desktop is $(w_pixel "$W_ROOT/bare.png" 500 300)"
echo PASS
