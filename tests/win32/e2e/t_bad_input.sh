#!/usr/bin/env bash
# Bad input as on Linux: damaged pictures are passed over (the desktop keeps its picture, the show
# goes on, nothing crashes); settings of the wrong type or out of range load by the same rules as the
# Linux profile and show so in Properties.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop
pics="$W_ROOT/pics"
mkdir -p "$pics"
head -c 3000 /dev/urandom >"$pics/noise.jpg"
w_quad "$W_ROOT/whole.gif"
head -c 200 "$W_ROOT/whole.gif" >"$pics/cut.gif"
: >"$pics/empty.bmp"
printf 'BM\377\377\377\177' >"$pics/header.bmp"
w_quad "$W_ROOT/whole.tif"
head -c 300 "$W_ROOT/whole.tif" >"$pics/cut.tif"
printf '\n\005\001\010' >"$pics/stub.pcx"
echo notes >"$pics/notes.bmp.txt"
w_quad "$pics/good1.bmp"
w_quad "$pics/good2.tga"

# Wrong types and odd values, read by the profile's rules: a number typed as text is that number, other
# text no value (the default), eight bytes (REG_QWORD) too long (the default), -1 the default, -2
# kept, a layout outside 0..3 kept (no layout button).
w_settings "StartPath=REG_SZ:$(w_winpath "$pics")" Minute=REG_SZ:12345 Hour=REG_DWORD:0xfffffffe \
    Seconds=REG_SZ:abc AutoRun=REG_DWORD:0xffffffff Layout=REG_DWORD:7 IncludeSubflders=REG_11:0100000000000000
w_run_program
P=Properties
w_command "$W_ID_PROPERTIES"
w_driver dialog $P 60 || w_fail "no Properties dialog"
for pair in 2014=12345 2015=4294967294 2016=0; do w_expect text $P "${pair%=*}" "${pair#*=}"; done
for pair in 2011=1 2013=0 2008=0 2007=0 2009=0 2010=0; do w_expect checked $P "${pair%=*}" "${pair#*=}"; done
# A quick show over the damaged folder, applied from the dialog.
w_driver set-text $P 2015 0
w_driver set-text $P 2014 0
w_driver set-text $P 2016 1
w_driver click $P 2008
w_driver click $P 1
w_driver dialog-gone $P 30 || w_fail "OK did not close the dialog"
w_driver reg-wait "$W_SETTINGS" Seconds 'REG_DWORD 1' 30 || w_fail "OK did not save the interval"

# Two rounds over the folder: both good pictures each time, never a damaged one, no crash.
for round in 1 2; do
    w_driver watch-wallpaper 60 GOOD1.bmp GOOD2.bmp >"$W_ROOT/round$round.txt" ||
        w_fail "round $round: the good pictures were not both shown"
    if grep -qiE 'NOISE|CUT|EMPTY|HEADER|STUB|NOTES' "$W_ROOT/round$round.txt"; then
        w_fail "a damaged picture became the wallpaper: $(cat "$W_ROOT/round$round.txt")"
    fi
done
kill -0 "$PROGRAM_PID" || w_fail "the program ended over damaged pictures"
w_driver find "$W_FRAME" || w_fail "the frame is gone"
echo PASS
