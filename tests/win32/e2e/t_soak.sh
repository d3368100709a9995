#!/usr/bin/env bash
# Soak: picture changes as fast as the program takes them (Next from the tray menu, interval 0:0:1
# ticking too) on a folder of six good pictures of six formats and four damaged ones. The program's
# own counters (kernel handles, GDI and USER objects, read by the driver after every change) stay flat
# from the first tenth of the changes to the last: the lowest reading of each tenth, which is what the
# program keeps between changes (a reading taken while a change is being finished holds a few more). W_SOAK_CHANGES changes (default 50; scripts/stress
# runs 1,000).
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop

changes=${W_SOAK_CHANGES:-50}
window=$((changes / 10))
pics="$W_ROOT/pics"
for ext in bmp gif jpg tif pcx tga; do
    w_quad "$pics/good_$ext.$ext"
done
head -c 300 "$pics/good_jpg.jpg" >"$pics/cut.jpg"
head -c 2000 /dev/urandom >"$pics/noise.png"
: >"$pics/empty.gif"
head -c 54 "$pics/good_bmp.bmp" >"$pics/header_only.bmp"

w_settings "StartPath=REG_SZ:$(w_winpath "$pics")" Hour=REG_DWORD:0 Minute=REG_DWORD:0 Seconds=REG_DWORD:1 \
    Layout=REG_DWORD:0
w_run_program
w_driver soak "$W_FRAME" "$changes" "$window" 60 >"$W_ROOT/soak.txt" || {
    cat "$W_ROOT/soak.txt" >&2
    w_fail "the soak did not get through its changes"
}
cat "$W_ROOT/soak.txt"
summary=$(tail -n1 "$W_ROOT/soak.txt")
read -r h1 h2 g1 g2 u1 u2 < <(sed -n 's/.*handles \([0-9]*\)\/\([0-9]*\) gdi \([0-9]*\)\/\([0-9]*\) user \([0-9]*\)\/\([0-9]*\)$/\1 \2 \3 \4 \5 \6/p' <<<"$summary")
[ -n "${u2:-}" ] || w_fail "no figures: $summary"
# Flat: the last window's lowest within a little of the first's (a worker thread's handles come and
# go with each walk; a leak per change would add one or more at every change).
[ "$h2" -le $((h1 + 8)) ] || w_fail "handles grew: $summary"
[ "$g2" -le $((g1 + 2)) ] || w_fail "GDI objects grew: $summary"
[ "$u2" -le $((u1 + 2)) ] || w_fail "USER objects grew: $summary"
kill -0 "$PROGRAM_PID" || w_fail "the program ended"
echo PASS
