#!/usr/bin/env bash
# The whole program on a real sway (headless, two outputs of different sizes, the second at scale 2), which
# it draws on itself through layer-shell: neither swaybg nor swaymsg is on its path. With a sway config
# that sets no background and with one that sets its own (sway then runs its own swaybg): each layout's
# pixels on each output, a picture per monitor, an output added while it runs, the automatic pause held
# by a full-screen window, and at its end the compositor's own background again. sway refuses to run as root: as root, sway, the program and grim run
# as nobody.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

for tool in sway grim swaymsg gm; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

e2e_setup
as_user=()
# The sanitizers' settings reach the program; their reports, where that user cannot write, go to a folder
# of its own first and are moved to their place at the end.
sanitizers=()
reports= reports_to=
for var in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    [ -n "${!var:-}" ] && sanitizers+=("$var=${!var}")
done
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown -R 65534:65534 "$E2E_ROOT"
    chmod 755 "$E2E_ROOT"
    reports=$(mktemp -d "${TMPDIR:-/tmp}/murello-reports.XXXXXX")
    chown 65534:65534 "$reports"
    for i in "${!sanitizers[@]}"; do
        if [[ ${sanitizers[i]} =~ log_path=([^:]*) ]]; then
            reports_to=$(dirname "${BASH_REMATCH[1]}")
            sanitizers[i]=${sanitizers[i]/log_path=${BASH_REMATCH[1]}/log_path=$reports/$(basename "${BASH_REMATCH[1]}")}
        fi
    done
    collect_reports() {
        if [ -n "$reports_to" ] && [ -n "$(ls -A "$reports")" ]; then
            cp "$reports"/* "$reports_to"/
        fi
        rm -rf "$reports"
    }
    trap 'e2e_cleanup; collect_reports' EXIT
fi
# A build in a folder closed to other users (a home of mode 700) cannot be run by that user.
if ! "${as_user[@]}" test -x "$MURELLO"; then
    echo "SKIP: $MURELLO cannot be run as $("${as_user[@]}" id -un), as sway needs"
    exit 77
fi

pics="$HOME/Pictures"
mkdir -p "$pics" "$E2E_ROOT/bin"
gm convert -size 400x400 xc:white -fill red -draw 'rectangle 0,0 399,39' -fill '#00ff00' \
    -draw 'rectangle 0,360 399,399' -fill blue -draw 'rectangle 0,40 39,359' -fill yellow \
    -draw 'rectangle 360,40 399,359' "BMP3:$pics/a-square.bmp"
[ -z "${as_user[*]}" ] || chown -R 65534:65534 "$HOME"
red="255 0 0" green="0 255 0" blue="0 0 255" yellow="255 255 0" white="255 255 255" black="0 0 0"
own="51 102 153" bare="63 63 63"  # sway's own colour, and its colour under no background

# Whether every spot ("OUTPUT x y:r g b") of a screenshot of that output is within 8 of its colour.
all_near() {
    local spot at output shot
    for spot in "$@"; do
        output=${spot%% *}
        at=${spot#* }
        at=${at%%:*}
        shot="$E2E_ROOT/$output.ppm"
        "${as_user[@]}" env WAYLAND_DISPLAY="$WAYLAND_DISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
            grim -t ppm -o "$output" - >"$shot" 2>/dev/null || return 1
        gm convert "$shot" -crop "1x1+${at% *}+${at#* }" txt:- |
            awk -F'[,: ()#]+' -v want="${spot#*:}" '{ split(want, w, " ");
                for (i = 1; i <= 3; i++) { d = $(i + 2) - w[i]; if (d > 8 || d < -8) exit 1 } }' || return 1
    done
}

wayland_socket() {
    local s
    for s in "$XDG_RUNTIME_DIR"/wayland-*; do
        [ -S "$s" ] && { basename "$s"; return 0; }
    done
    return 1
}

# sway with config $1 (two headless outputs, 640x360 and 800x600 at scale 2, side by side).
start_sway() {
    {
        echo 'xwayland disable'
        echo 'output HEADLESS-1 resolution 640x360 position 0 0'
        echo 'output HEADLESS-2 resolution 800x600 position 640 0 scale 2'
        echo 'for_window [app_id="foot"] fullscreen enable'
        printf '%s\n' "$@"
    } >"$E2E_ROOT/sway.conf"
    "${as_user[@]}" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        WLR_HEADLESS_OUTPUTS=2 XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" sway -c "$E2E_ROOT/sway.conf" \
        >"$E2E_ROOT/sway.log" 2>&1 &
    SWAY_PID=$!
    e2e_track "$SWAY_PID"
    e2e_wait_for "sway's socket" 20 wayland_socket
    WAYLAND_DISPLAY=$(wayland_socket)
    export WAYLAND_DISPLAY
}

stop_sway() {
    kill -TERM "$SWAY_PID"
    e2e_wait_for "sway's end" 10 e2e_exited "$SWAY_PID"
    rm -f "$XDG_RUNTIME_DIR"/wayland-* "$XDG_RUNTIME_DIR"/sway-ipc.*
}

stop_murello() {
    if [ -n "${MURELLO_PID:-}" ]; then
        kill -TERM "$MURELLO_PID"
        e2e_wait_for "the end on SIGTERM" 10 e2e_exited "$MURELLO_PID"
        MURELLO_PID=
    fi
}

# Starts the program with Layout $1 (and the profile lines in $options, a change every $minute minutes)
# and waits until every spot shows its colour.
options=() minute=0000003c
show_layout() {
    local layout=$1 what=$2
    shift 2
    stop_murello
    e2e_write_profile "\"StartPath\"=\"$pics\"" "\"Minute\"=dword:$minute" "\"Layout\"=dword:0000000$layout" \
        "${options[@]}"
    [ -z "${as_user[*]}" ] || chown -R 65534:65534 "$XDG_CONFIG_HOME"
    "${as_user[@]}" env -i HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
        XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_DATA_HOME="$XDG_DATA_HOME" XDG_CACHE_HOME="$XDG_CACHE_HOME" \
        PATH="$E2E_ROOT/bin" QT_QPA_PLATFORM=wayland "${sanitizers[@]}" "$MURELLO" >"$E2E_ROOT/murello.log" 2>&1 &
    MURELLO_PID=$!
    e2e_track "$MURELLO_PID"
    e2e_wait_for "$what" 30 all_near "$@"
}

one=HEADLESS-1 two=HEADLESS-2

# sway's config sets no background.
start_sway
show_layout 5 "Stretch on each output at its own size" "$one 320 5:$red" "$one 320 354:$green" \
    "$one 5 180:$blue" "$one 634 180:$yellow" "$one 320 180:$white" "$two 400 5:$red" "$two 400 594:$green" \
    "$two 5 300:$blue" "$two 794 300:$yellow" "$two 400 300:$white"
show_layout 4 "Fill: each output loses the top and bottom, keeps the sides" "$one 320 5:$white" \
    "$one 5 180:$blue" "$one 634 180:$yellow" "$two 400 5:$white" "$two 5 300:$blue" "$two 794 300:$yellow"
show_layout 1 "Tile from each output's corner" "$one 5 5:$red" "$one 405 5:$red" "$one 405 100:$blue" \
    "$two 5 5:$red" "$two 405 405:$red" "$two 795 100:$yellow"
show_layout 0 "Center: the picture's sides in the middle of each output, black around" "$one 125 180:$blue" \
    "$one 515 180:$yellow" "$one 100 180:$black" "$two 205 300:$blue" "$two 100 300:$black"
show_layout 6 "Span: the left part on the left output, the right part on the right one" "$one 5 180:$blue" \
    "$one 634 180:$white" "$two 5 300:$white" "$two 794 300:$yellow"
gm convert -size 64x64 xc:magenta "BMP3:$pics/b-magenta.bmp"
[ -z "${as_user[*]}" ] || chown 65534:65534 "$pics/b-magenta.bmp"
magenta="255 0 255"
options=('' '[HKEY_CURRENT_USER\Software\Murello\murello\Options]' '"PerMonitor"=dword:00000001')
show_layout 5 "a picture per monitor"
options=()
one_each() {
    all_near "$one 320 5:$red" "$one 320 180:$white" "$two 400 5:$magenta" "$two 400 300:$magenta" ||
        all_near "$two 400 5:$red" "$two 400 300:$white" "$one 320 5:$magenta" "$one 320 180:$magenta"
}
e2e_wait_for "a picture per monitor: each output one of the two, stretched to it" 30 one_each
rm "$pics/b-magenta.bmp"

# An output added while it runs (1920x1080) gets the picture at once, then Fill at its own size as the
# monitors' change is taken up.
show_layout 4 "Fill again" "$one 320 180:$white" "$two 5 300:$blue"
swaysock=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*)
"${as_user[@]}" env SWAYSOCK="$swaysock" swaymsg create_output >/dev/null
e2e_wait_for "Fill on the new output" 20 all_near "HEADLESS-3 5 540:$blue" "HEADLESS-3 1914 540:$yellow" \
    "HEADLESS-3 960 5:$white" "$one 5 180:$blue" "$two 794 300:$yellow"
# Disabled and enabled again (sway 1.7 cannot unplug a headless output): the program goes on, the output
# shows Fill again.
"${as_user[@]}" env SWAYSOCK="$swaysock" swaymsg output HEADLESS-3 disable >/dev/null
e2e_wait_for "the other two unchanged" 10 all_near "$one 5 180:$blue" "$two 794 300:$yellow"
"${as_user[@]}" env SWAYSOCK="$swaysock" swaymsg output HEADLESS-3 enable >/dev/null
e2e_wait_for "Fill on the output back" 20 all_near "HEADLESS-3 5 540:$blue" "HEADLESS-3 1914 540:$yellow"
kill -0 "$MURELLO_PID" || e2e_fail "the program ended when an output went"

# The automatic pause: a change every second, held while a full-screen window is active (foot, on the
# first output; the second still shows the wallpaper), going on once it has gone.
if command -v foot >/dev/null; then
    stop_murello
    mv "$pics/a-square.bmp" "$E2E_ROOT/"
    gm convert -size 64x48 xc:red "BMP3:$pics/red.bmp"
    gm convert -size 64x48 'xc:#00ff00' "BMP3:$pics/green.bmp"
    [ -z "${as_user[*]}" ] || chown -R 65534:65534 "$pics"
    minute=00000000
    options=('"Seconds"=dword:00000001' '' '[HKEY_CURRENT_USER\Software\Murello\murello\Options]'
        '"PauseFullScreen"=dword:00000001')
    colour() {
        "${as_user[@]}" env WAYLAND_DISPLAY="$WAYLAND_DISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
            grim -t ppm -o "$two" - 2>/dev/null | gm convert - -crop 1x1+400+300 txt:- | awk '{ print $2 }'
    }
    changed_from() { local now; now=$(colour) && [ -n "$now" ] && [ "$now" != "$1" ]; }
    show_layout 5 "a picture every second" "$two 400 300:$red"
    e2e_wait_for "the next picture" 10 changed_from "$(colour)"
    "${as_user[@]}" env -i HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
        foot -o font=monospace:size=8 sleep 600 >"$E2E_ROOT/foot.log" 2>&1 &
    FOOT_PID=$!
    e2e_track "$FOOT_PID"
    e2e_wait_for "the full-screen window" 10 all_near "$one 320 180:17 17 17"  # foot's own background
    e2e_wait_for "no change while a full-screen window is active" 20 steady_for 2 colour
    held=$STEADY_VALUE
    kill "$FOOT_PID"
    e2e_wait_for "the change once the window has gone" 10 changed_from "$held"
    options=() minute=0000003c
    rm "$pics/red.bmp" "$pics/green.bmp"
    mv "$E2E_ROOT/a-square.bmp" "$pics/"
fi
stop_murello
e2e_wait_for "our surfaces gone at the end" 10 all_near "$one 320 180:$bare" "$two 400 300:$bare"
stop_sway

# sway's config sets its own background, shown by a swaybg that sway starts itself.
if command -v swaybg >/dev/null; then
    start_sway "swaybg_command $(command -v swaybg)" 'output * bg #336699 solid_color'
    e2e_wait_for "sway's own background" 20 all_near "$one 320 180:$own" "$two 400 300:$own"
    show_layout 5 "Stretch over sway's own background" "$one 320 5:$red" "$one 320 180:$white" \
        "$two 400 594:$green" "$two 400 300:$white"
    stop_murello
    e2e_wait_for "sway's own background again at the end" 10 all_near "$one 320 180:$own" "$two 400 300:$own"
    stop_sway
else
    echo "swaybg is not installed: the case of sway's own background is left out"
fi
echo "PASS"
