#!/usr/bin/env bash
# The whole program under Xvfb with two RandR monitors, a landscape one and a portrait one, and "A picture
# per monitor" and "Match orientation" on: each monitor shows its own picture, fitted to its own size,
# the portrait picture on the portrait monitor; the wallpaper folder holds one bitmap per monitor;
# `murello --status` and the bus name each monitor's picture; a screen that changes is followed at once.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_session 900x600x24
xrandr --setmonitor L 600/150x400/100+0+0 screen >/dev/null
xrandr --setmonitor P 300/75x600/150+600+0 none >/dev/null
pics="$HOME/Pictures"
mkdir -p "$pics"
gm convert -size 800x400 xc:'#ff0000' "$pics/wide.gif"  # on L: 600x300
gm convert -size 200x500 xc:'#0000ff' "$pics/tall.gif"  # on P: 240x600
e2e_write_profile "\"StartPath\"=\"$pics\"" '"Minute"=dword:0000003c' '"Layout"=dword:00000002' \
    '' '[HKEY_CURRENT_USER\Software\Murello\murello\Options]' '"PerMonitor"=dword:00000001' \
    '"MatchOrientation"=dword:00000001'
e2e_start_murello
wallpapers="$XDG_DATA_HOME/Murello/Wallpaper"

# "r g b" of the root window's pixel at $1,$2.
pixel() { xwd -root -silent | gm convert -depth 8 -crop "1x1+$1+$2" xwd:- txt:- | awk -F'[,: ()#]+' '{ print $3, $4, $5 }'; }
is_colour() { [ "$(pixel "$1" "$2")" = "$3" ]; }
both_shown() { is_colour 300 200 "255 0 0" && is_colour 750 300 "0 0 255"; }
e2e_wait_for "each monitor's own picture" 30 both_shown

# Fitted within each monitor and centred there; black around them.
for spot in "300 40:0 0 0" "300 60:255 0 0" "300 349:255 0 0" "300 360:0 0 0" "619 300:0 0 0" \
    "631 300:0 0 255" "868 300:0 0 255" "880 300:0 0 0" "750 0:0 0 255" "750 599:0 0 255"; do
    at=${spot%%:*}
    # shellcheck disable=SC2086
    got=$(pixel $at)
    [ "$got" = "${spot#*:}" ] || e2e_fail "pixel $at is $got, not ${spot#*:}"
done
sizes=$(for f in "$wallpapers"/*.bmp; do printf '%s %s\n' "$(basename "$f")" "$(gm identify -format '%wx%h' "$f")"; done)
[ "$sizes" = "1-WIDE.bmp 600x300
2-TALL.bmp 240x600" ] || e2e_fail "bitmaps on show: $sizes"
status=$(timeout 10 "$MURELLO" --status) || e2e_fail "--status failed"
grep -qxF "picture on monitor 1: $pics/wide.gif" <<<"$status" &&
    grep -qxF "picture on monitor 2: $pics/tall.gif" <<<"$status" || e2e_fail "--status: $status"
bus=$(gdbus call --session --dest org.murello.Murello --object-path /org/murello/Murello \
    --method org.freedesktop.DBus.Properties.Get org.murello.Murello1 MonitorPictures)
[ "$bus" = "(<['$pics/wide.gif', '$pics/tall.gif']>,)" ] || e2e_fail "MonitorPictures: $bus"

# The screen made narrower (as a monitor unplugged is told): the portrait monitor falls outside it, and
# the pictures on show are drawn again at once for the one left, long before the hour is up.
xrandr --fb 600x600 >/dev/null 2>&1 || true  # it complains of the output, which no longer fits
only_wide() { [ "$(ls "$wallpapers")" = "1-WIDE.bmp" ] && is_colour 300 200 "255 0 0"; }
e2e_wait_for "the set drawn again for the one monitor left" 15 only_wide
echo "PASS"
