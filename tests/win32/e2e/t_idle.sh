#!/usr/bin/env bash
# A picture folder with nothing to show costs no processor time: the program and the prefix's server
# together stay near zero over 10 s (a walk that starts over at once would keep a core busy), and the
# folder is still taken up when a picture appears in it. With subfolders, a picture that appears deep in a
# watched tree is shown well before the 30 s re-walk: the watch wakes the walk.
# cases: empty missing unreadable subfolders
# "unreadable" is a file named as the folder: as root (the CI user) a folder without read permission
# still lists, so that case stands in for every folder that cannot be listed.
set -euo pipefail
. "$(dirname "$0")/harness.sh"
case_name=${4:?case}

w_setup needs-program
w_start_desktop
folder="$W_ROOT/folder"
case $case_name in
empty) mkdir -p "$folder" ;;
subfolders) mkdir -p "$folder/a/deep" "$folder/b" ;;
missing) ;;
unreadable) echo "not a folder" >"$folder" ;;
*) w_fail "unknown case $case_name" ;;
esac
w_settings "StartPath=REG_SZ:$(w_winpath "$folder")" Hour=REG_DWORD:0 Minute=REG_DWORD:0 Seconds=REG_DWORD:1
if [ "$case_name" = subfolders ]; then w_settings IncludeSubflders=REG_DWORD:1; fi
w_run_program
w_driver reg-wait "$W_STORE" NeedStore 'REG_DWORD 0' 60 || w_fail "the program did not start up"

w_wait_for "the program to run as its own process" 60 grep -qx Murello.exe "/proc/$PROGRAM_PID/comm"
server=$(w_wineserver_pid)
[ -n "$server" ] || w_fail "the prefix's wineserver was not found"
before=$(w_cpu_ticks "$PROGRAM_PID" "$server")
start=$SECONDS
sleep 10 # the measurement window itself
used=$(($(w_cpu_ticks "$PROGRAM_PID" "$server") - before))
hz=$(getconf CLK_TCK)
echo "processor time over $((SECONDS - start)) s: $used ticks of 1/$hz s"
kill -0 "$PROGRAM_PID" || w_fail "the program ended"
# 5 % of one processor: a busy walk takes close to 100 %, the one-second timer almost nothing.
[ "$used" -le $((hz / 2)) ] || w_fail "busy with nothing to show: $used ticks in 10 s"

if [ "$case_name" = subfolders ]; then
    w_quad "$folder/a/deep/late.bmp"
    w_driver watch-wallpaper 60 LATE.bmp >/dev/null || w_fail "a picture deep in the watched tree was not shown"
    echo PASS
    exit 0
fi

# The folder comes to life: its picture is shown without a restart.
rm -rf "$folder"
w_quad "$folder/late.bmp"
w_driver watch-wallpaper 30 LATE.bmp >/dev/null || w_fail "a picture that appeared later was never shown"
echo PASS
