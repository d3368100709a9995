#!/usr/bin/env bash
# The whole program under Xvfb on the X11 root: a square picture with coloured edges (red top, green
# bottom, blue left, yellow right, white middle) on a 16:9 screen loses its top and bottom with Fill,
# keeps all four edges with Stretch, and with Fit and "Blurred bars" has dim copies of itself beside it
# instead of black; on two monitors of other shapes Fill fills each monitor on its own,
# and Span fills the box around both, each monitor showing its own part of it.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_session 640x360x24
pics="$HOME/Pictures"
mkdir -p "$pics"
gm convert -size 400x400 xc:white -fill red -draw 'rectangle 0,0 399,39' -fill '#00ff00' \
    -draw 'rectangle 0,360 399,399' -fill blue -draw 'rectangle 0,40 39,359' -fill yellow \
    -draw 'rectangle 360,40 399,359' "BMP3:$pics/square.bmp"
wallpapers="$XDG_DATA_HOME/Murello/Wallpaper"
options=()  # lines of the profile's Options section

# Whether every spot ("x y:r g b") of one screenshot of the root is within 8 of its colour (the resampler
# may round).
all_near() {
    local shot="$E2E_ROOT/shot.miff" spot at
    xwd -root -silent | gm convert -depth 8 xwd:- "$shot"
    for spot in "$@"; do
        at=${spot%%:*}
        # "dim": a darkened colour, neither black nor one of the picture's own.
        gm convert "$shot" -crop "1x1+${at% *}+${at#* }" txt:- |
            awk -F'[,: ()#]+' -v want="${spot#*:}" '{
                if (want == "dim") { exit !($3 < 200 && $4 < 200 && $5 < 200 && $3 + $4 + $5 > 40) }
                split(want, w, " ");
                for (i = 1; i <= 3; i++) { d = $(i + 2) - w[i]; if (d > 8 || d < -8) exit 1 } }' || return 1
    done
}
red="255 0 0" green="0 255 0" blue="0 0 255" yellow="255 255 0" white="255 255 255" black="0 0 0"

# Starts the program with Layout $1 and waits until every spot ("x y:r g b") shows its colour.
show_layout() {
    local layout=$1 what=$2
    shift 2
    if [ -n "${MURELLO_PID:-}" ]; then
        kill -TERM "$MURELLO_PID"
        e2e_wait_for "the end on SIGTERM" 10 e2e_exited "$MURELLO_PID"
    fi
    e2e_write_profile "\"StartPath\"=\"$pics\"" '"Minute"=dword:0000003c' "\"Layout\"=dword:0000000$layout" \
        "${options[@]}"
    e2e_start_murello
    e2e_wait_for "$what" 30 all_near "$@"
}

show_layout 5 "Stretch: all four edges and corners" "320 5:$red" "320 354:$green" "5 180:$blue" \
    "634 180:$yellow" "2 2:$red" "637 357:$green" "320 180:$white"
show_layout 4 "Fill: the top and bottom gone, the sides kept" "320 5:$white" "320 354:$white" \
    "5 180:$blue" "634 180:$yellow"
# Fit with "Blurred bars": the whole picture in the middle (360x360), dim copies of it at the sides.
options=('' '[HKEY_CURRENT_USER\Software\Murello\murello\Options]' '"BlurredBars"=dword:00000001')
show_layout 2 "Fit with blurred bars" "320 5:$red" "320 354:$green" "145 180:$blue" "494 180:$yellow" \
    "60 180:dim" "580 180:dim" "60 5:dim" "580 354:dim"
[ "$(gm identify -format '%wx%h' "$wallpapers/SQUARE.bmp")" = 640x360 ] || e2e_fail "the bars are not in the bitmap"
options=()

# A landscape monitor and a smaller portrait one beside it; the rest of the screen belongs to neither.
xrandr --setmonitor L 400/100x360/90+0+0 screen >/dev/null
xrandr --setmonitor R 200/50x300/75+400+0 none >/dev/null
show_layout 4 "Fill on each monitor: the portrait one keeps its top, loses its sides" "500 5:$red" \
    "405 150:$white" "595 150:$white" "10 180:$blue" "390 180:$yellow"
show_layout 6 "Span: the left part on the left monitor, the right part on the right one" "10 180:$blue" \
    "590 150:$yellow" "500 5:$white" "390 180:$white" "405 150:$white" "500 330:$black"
sizes=$(for f in "$wallpapers"/*.bmp; do printf '%s %s\n' "$(basename "$f")" "$(gm identify -format '%wx%h' "$f")"; done)
[ "$sizes" = "1-SQUARE.bmp 400x360
2-SQUARE.bmp 200x300" ] || e2e_fail "bitmaps on show: $sizes"
echo "PASS"
