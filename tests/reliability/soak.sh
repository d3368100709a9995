#!/usr/bin/env bash
# Soak: REL_CHANGES picture changes (default 600; scripts/stress runs 10,000) as fast as the program
# takes them (Next over the bus) on a folder of mixed and partly damaged pictures. Resident memory, open
# files and threads of the last REL_WINDOW changes (default 100; 1,000 in the stress run) stay within
# those of the first.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/../linux/e2e/harness.sh"
. "$(dirname "$0")/lib.bash"

changes=${REL_CHANGES:-$((REL_SLOW > 1 ? 200 : 600))}
window=${REL_WINDOW:-$((changes / 6))}
rel_setup
e2e_start_dbus
# A desktop that shows each picture: one that refuses them (no display) changes nothing on show.
e2e_start_xvfb
pics="$HOME/mixed"
mkdir -p "$pics"
gm convert -size 320x240 plasma:fractal "$pics/plasma.jpg"
gm convert -size 200x150 gradient:red-blue "$pics/gradient.gif"
gm convert -size 160x120 xc:green "$pics/green.tif"
gm convert -size 120x90 xc:navy "$pics/navy.bmp"
gm convert -size 100x80 xc:gray "$pics/gray.pcx"
gm convert -size 90x60 xc:olive "$pics/olive.tga"
head -c 3000 "$pics/plasma.jpg" >"$pics/cut.jpg"
head -c 200 "$pics/gradient.gif" >"$pics/cut.gif"
head -c 4096 /dev/urandom >"$pics/noise.bmp"
printf 'II*\0garbage' >"$pics/bad.tif"
rel_profile "$pics"
e2e_start_murello
e2e_wait_for "the program on the bus" $((15 * REL_SLOW)) e2e_bus_has org.murello.Murello
rss=rss
[ "$REL_SLOW" -eq 1 ] || rss=no-rss
/usr/bin/python3 "$(dirname "$0")/soak_driver.py" "$MURELLO_PID" "$changes" "$window" "$rss" ||
    e2e_fail "the soak failed"
rel_row_ends "the end after the soak"
echo "PASS"
