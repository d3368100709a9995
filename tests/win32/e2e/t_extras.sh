#!/usr/bin/env bash
# The Windows-only options: "Next picture on the desktop's menu" writes the desktop's command under the
# user's classes key (the program with --next) and takes it away when turned off; "Keyboard shortcuts"
# registers Ctrl+Alt+Shift+N, B and P (another program can no longer have them) and lets them go when
# turned off; a shortcut another program holds is said in a balloon; a shortcut's message does its work.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop
mkdir -p "$W_ROOT/pics"
w_quad "$W_ROOT/pics/a.bmp"
w_settings "StartPath=REG_SZ:$(w_winpath "$W_ROOT/pics")" Minute=REG_DWORD:10
menu_key='HKCU\Software\Classes\DesktopBackground\Shell\Murello.Next'
ctrl_alt_shift=7 # MOD_CONTROL | MOD_ALT | MOD_SHIFT
w_run_program
w_driver reg-wait "$W_STORE" NeedStore 'REG_DWORD 0' 60 || w_fail "the program did not start up"
[ -z "$(w_reg "$menu_key" MUIVerb)" ] || w_fail "the desktop menu's command is there while off"

w_command 32792
w_driver reg-wait "$menu_key" MUIVerb 'REG_SZ Next desktop background' 60 || w_fail "no desktop menu command"
command=$(w_reg "$menu_key\\command" "")
case "$command" in
'REG_SZ "'*'Murello.exe" --next') ;;
*) w_fail "the desktop menu's command: $command" ;;
esac
w_command 32792
gone() { [ -z "$(w_reg "$menu_key" MUIVerb)" ]; }
w_wait_for "the desktop menu's command to go" 60 gone
w_expect_reg "$W_OPTIONS" DesktopMenu "REG_DWORD 0"

# Shortcuts: held by the program while on.
[ "$(w_driver hotkey-free $ctrl_alt_shift 78)" = free ] || w_fail "Ctrl+Alt+Shift+N is taken before the option"
w_command 32793
taken_n() { [ "$(w_driver hotkey-free $ctrl_alt_shift 78)" = taken ]; }
w_wait_for "the program to hold Ctrl+Alt+Shift+N" 60 taken_n
[ "$(w_driver hotkey-free $ctrl_alt_shift 80)" = taken ] || w_fail "Ctrl+Alt+Shift+P is not held"
[ "$(w_driver hotkey-free $ctrl_alt_shift 66)" = taken ] || w_fail "Ctrl+Alt+Shift+B is not held"
# Its message (WM_HOTKEY, id 2: pause) does what the shortcut names.
w_driver post "$W_FRAME" 0x0312 2 0
w_driver reg-wait "$W_OPTIONS" Paused 'REG_DWORD 1' 60 || w_fail "the pause shortcut did not pause"
w_command 32793
free_n() { [ "$(w_driver hotkey-free $ctrl_alt_shift 78)" = free ]; }
w_wait_for "the program to let Ctrl+Alt+Shift+N go" 60 free_n

# Another program holds P: turned on again, the program says so in its balloon.
"$W_DRIVER_LOADER" "$W_DRIVER" hold-hotkey $ctrl_alt_shift 80 >"$W_ROOT/holder.out" 2>&1 </dev/null &
w_track $!
w_wait_for "the other program to hold Ctrl+Alt+Shift+P" 60 grep -q held "$W_ROOT/holder.out"
w_command 32793
balloon_says() { w_driver windows | grep -F 'tooltips_class32' | grep -qF 'Taken by another program, so Murello goes without it: Ctrl+Alt+Shift+P.'; }
w_wait_for "the balloon about the taken shortcut" 60 balloon_says
w_wait_for "the program to hold Ctrl+Alt+Shift+N again" 60 taken_n
