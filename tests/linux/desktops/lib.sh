# The real desktop shells end to end: start a shell on a private display and bus, run murello as a user
# of that shell would (its back end chosen from the session), and check by screenshot that the pictures
# are painted with the layout asked and that Exit -> Yes paints the user's own wallpaper again.
# A shell's script sources it (it brings ../e2e/harness.sh along) and provides:
#   desk_shot FILE          a PNG screenshot of the whole screen
#   desk_set_own FILE       sets FILE as the user's own wallpaper, zoomed, as the shell's own tools would
#   desk_set_centred FILE   (optional) the same, centred: then a picture larger than the screen, which
#                           murello keeps only the shown part of, must look as the shell shows it whole
# and calls desk_run_all once the shell is up. A shell that takes the own wallpaper only from its start
# calls desk_make_pictures and desk_set_own itself before it starts the shell.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/harness.sh"

DESK_W=1024
DESK_H=768

# Shells start helpers that detach from us and outlive the bus (kglobalaccel5, kactivitymanagerd, dconf,
# xfconfd...): every process whose environment holds our private HOME is ours to end, by PID.
desk_end_detached() {
    local pid env round
    [ -n "${HOME:-}" ] && [ -n "${E2E_ROOT:-}" ] || return 0
    for round in 1 2; do
        for env in /proc/[0-9]*/environ; do
            pid=${env#/proc/}
            pid=${pid%/environ}
            [ "$pid" != "$$" ] && [ "$pid" != "$BASHPID" ] || continue
            if tr '\0' '\n' 2>/dev/null <"$env" | grep -qxF "HOME=$HOME"; then
                if [ "$round" -eq 1 ]; then kill "$pid" 2>/dev/null || true; else kill -9 "$pid" 2>/dev/null || true; fi
            fi
        done
        if [ "$round" -eq 1 ]; then sleep 1; fi
    done
    return 0
}

desk_cleanup() {
    local keep=${E2E_KEEP:-}
    E2E_KEEP=1 e2e_cleanup || true
    desk_end_detached
    if [ -n "${E2E_ROOT:-}" ] && [ -z "$keep" ]; then
        rm -rf "$E2E_ROOT"
    fi
}

# Fails at once, naming what is missing, when the shell is not installed (scripts/test-desktops
# installs it).
desk_need() {
    local c missing=()
    for c in "$@"; do command -v "$c" >/dev/null 2>&1 || missing+=("$c"); done
    [ ${#missing[@]} -eq 0 ] || e2e_fail "not installed: ${missing[*]} (scripts/test-desktops installs them)"
}

desk_setup() {
    desk_need Xvfb xwd gm xdotool gdbus gsettings dbus-daemon gtk-sni-tray-standalone
    e2e_setup
    trap desk_cleanup EXIT
    DESK_SHOTS="$E2E_ROOT/shots"
    mkdir -p "$DESK_SHOTS" "$HOME/Pictures"
}

# A private system bus: GNOME Shell and Cinnamon die without one (logind and friends are not there; they
# only need the bus itself to answer).
desk_start_system_bus() {
    local conf="$E2E_ROOT/system-bus.conf" out="$E2E_ROOT/system-bus-address"
    cat >"$conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    : >"$out"
    dbus-daemon --config-file="$conf" --nofork --nopidfile --print-address=9 9>"$out" \
        2>"$E2E_ROOT/system-bus.log" &
    e2e_track $!
    e2e_wait_for "the stand-in system bus" 10 test -s "$out"
    DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$out")
    export DBUS_SYSTEM_BUS_ADDRESS
}

# A solid picture: desk_picture FILE WxH COLOUR [more gm drawing arguments]
desk_picture() {
    local file=$1 size=$2 colour=$3
    shift 3
    gm convert -size "$size" "xc:$colour" "$@" "$file"
}

# The colour at X Y of a screenshot, as "r g b".
desk_pixel() {
    gm convert -depth 8 -crop "1x1+$2+$3" "$1" txt:- | awk -F'[,: ()#]+' 'NR == 1 { print $3, $4, $5 }'
}

# Whether "r g b" is within 24 of COLOUR (#rrggbb).
desk_near() {
    local r g b
    read -r r g b <<<"$1"
    local want=${2#\#}
    awk -v r="$r" -v g="$g" -v b="$b" -v R=$((16#${want:0:2})) -v G=$((16#${want:2:2})) -v B=$((16#${want:4:2})) \
        'function d(a, b) { return a > b ? a - b : b - a } BEGIN { exit !(d(r, R) <= 24 && d(g, G) <= 24 && d(b, B) <= 24) }'
}

# Whether the screen shows every "X Y COLOUR" point given (a point's COLOUR may be !#rrggbb: any colour
# but that one). The last screenshot stays in $DESK_SHOTS/last.png.
desk_shows() {
    local shot="$DESK_SHOTS/last.png" x y c px
    rm -f "$shot"
    desk_shot "$shot" 2>/dev/null || return 1
    [ -s "$shot" ] || return 1
    while [ $# -ge 3 ]; do
        x=$1 y=$2 c=$3
        shift 3
        px=$(desk_pixel "$shot" "$x" "$y")
        [ -n "$px" ] || return 1
        case "$c" in
        '!'*) desk_near "$px" "${c#!}" && return 1 ;;
        *) desk_near "$px" "$c" || return 1 ;;
        esac
    done
    return 0
}

# Waits until the screen shows the points, else fails naming what it showed.
desk_expect() {
    local desc=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds)) start=$EPOCHREALTIME
    until desk_shows "$@"; do
        if [ $SECONDS -ge $deadline ]; then
            cp "$DESK_SHOTS/last.png" "$DESK_SHOTS/failed.png" 2>/dev/null || true
            local got="" x y
            while [ $# -ge 3 ]; do
                got="$got ($1,$2)=$(desk_pixel "$DESK_SHOTS/failed.png" "$1" "$2" 2>/dev/null | tr ' ' ,)"
                shift 3
            done
            if declare -F desk_state >/dev/null; then
                echo "--- the shell's settings:" >&2
                desk_state >&2 || true
            fi
            e2e_fail "$desc: not on screen after ${seconds}s; showed$got"
        fi
        sleep 0.1
    done
    echo "  $desc: on screen after $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')s"
}

# The pictures and where each shows with its layout on a DESK_WxDESK_H screen. The centre of the own
# wallpaper and of the screen must differ between every two steps.
DESK_OWN_COLOUR='#8000c0'
DESK_CENTRE_COLOUR='#e01010'
DESK_TILE_LEFT='#10c010'
DESK_TILE_RIGHT='#1010e0'
DESK_FIT_COLOUR='#e0e010'
DESK_AGAIN_COLOUR='#10d0d0'
DESK_WIDE_MIDDLE='#c06010'
DESK_WIDE_EDGE='#1060c0'
desk_make_pictures() {
    mkdir -p "$HOME/Pictures/own" "$HOME/Pictures/centre" "$HOME/Pictures/again" "$HOME/Pictures/tile" \
        "$HOME/Pictures/fit" "$HOME/Pictures/wide"
    # The user's own: fills the screen, with a white band on the right so that the picture is told from a
    # fallback colour (panels and the stand-alone tray host's bar cover the top and the bottom).
    DESK_OWN="$HOME/Pictures/own/My Own Wallpaper.png"
    desk_picture "$DESK_OWN" "${DESK_W}x${DESK_H}" "$DESK_OWN_COLOUR" -fill white \
        -draw "rectangle $((DESK_W - 40)),0 $DESK_W,$DESK_H"
    desk_picture "$HOME/Pictures/centre/red square.jpg" 200x150 "$DESK_CENTRE_COLOUR"
    # Another picture of the same name: its bitmap takes the path of the one on show.
    desk_picture "$HOME/Pictures/again/red square.jpg" 200x150 "$DESK_AGAIN_COLOUR"
    # Tiled: 100x100, left half green, right half blue.
    desk_picture "$HOME/Pictures/tile/halves.bmp" 100x100 "$DESK_TILE_LEFT" -fill "$DESK_TILE_RIGHT" \
        -draw "rectangle 50,0 99,99"
    # Fitted: 300x400 upright, becomes 576x768 centred (x 224..799).
    desk_picture "$HOME/Pictures/fit/tall.gif" 300x400 "$DESK_FIT_COLOUR"
    # Filled and stretched: 800x400 with 40 pixels of another colour at both sides. Fill (the screen's
    # height) cuts the sides away; Stretch keeps them, a twentieth of the screen wide.
    desk_picture "$HOME/Pictures/wide/wide.bmp" 800x400 "$DESK_WIDE_MIDDLE" -fill "$DESK_WIDE_EDGE" \
        -draw "rectangle 0,0 39,399" -draw "rectangle 760,0 799,399"
}

# Points that prove each layout (the surroundings of a centred picture are the shell's own colour: any
# colour but the picture's and the user's own).
desk_points_own() {
    local x=$1 y=$2 w=$3 h=$4
    echo "$((x + w / 2)) $((y + h / 2)) $DESK_OWN_COLOUR $((x + w - 10)) $((y + h / 2)) #ffffff" \
        "$((x + 60)) $((y + h / 2)) $DESK_OWN_COLOUR"
}
desk_points_centre() {
    local cx=$(($1 + $3 / 2)) cy=$(($2 + $4 / 2)) c=${DESK_COLOUR:-$DESK_CENTRE_COLOUR}
    echo "$cx $cy $c $((cx - 90)) $((cy - 65)) $c" \
        "$((cx - 110)) $cy !$c $((cx + 110)) $cy !$c" \
        "$((cx - 110)) $cy !$DESK_OWN_COLOUR $cx $((cy - 85)) !$c"
}
# Tiles start at the monitor's corner, or with DESK_TILE_CENTRED=1 (Plasma) one tile sits in the middle
# of the monitor. The points keep clear of desktop icons (top left).
desk_points_tile() {
    local x=$1 w=$3
    [ -z "${DESK_TILE_CENTRED:-}" ] || x=$((x + (w - 100) / 2 % 100 - 100))
    echo "$((x + 425)) 350 $DESK_TILE_LEFT $((x + 475)) 350 $DESK_TILE_RIGHT" \
        "$((x + 525)) 450 $DESK_TILE_LEFT $((x + 575)) 550 $DESK_TILE_RIGHT" \
        "$((x + 825)) 150 $DESK_TILE_LEFT $((x + 875)) 650 $DESK_TILE_RIGHT"
}
desk_points_fit() {
    # 300x400 fitted to WxH (taller than wide here): height H, width H*3/4, centred.
    local x=$1 y=$2 w=$3 h=$4 fw
    fw=$((h * 3 / 4))
    local left=$((x + (w - fw) / 2))
    echo "$((x + w / 2)) $((y + h / 2)) $DESK_FIT_COLOUR $((left + 6)) $((y + 60)) $DESK_FIT_COLOUR" \
        "$((left + fw - 6)) $((y + h - 60)) $DESK_FIT_COLOUR $((left - 6)) $((y + h / 2)) !$DESK_FIT_COLOUR" \
        "$((left + fw + 6)) $((y + h / 2)) !$DESK_FIT_COLOUR"
}

desk_points_fill() {
    local x=$1 y=$2 w=$3 h=$4
    echo "$((x + w / 2)) $((y + h / 2)) $DESK_WIDE_MIDDLE $((x + 20)) $((y + h / 2)) $DESK_WIDE_MIDDLE" \
        "$((x + w - 20)) $((y + h / 2 + 60)) $DESK_WIDE_MIDDLE"
}
desk_points_stretch() {
    local x=$1 y=$2 w=$3 h=$4
    echo "$((x + w / 2)) $((y + h / 2)) $DESK_WIDE_MIDDLE $((x + 20)) $((y + h / 2)) $DESK_WIDE_EDGE" \
        "$((x + w - 20)) $((y + h / 2 + 60)) $DESK_WIDE_EDGE"
}

# Starts murello on one folder with one layout (interval 10 minutes: one picture only). The profile's
# other sections (the backup) stay as they are.
desk_start_murello() {
    local folder=$1 layout=$2 profile="$XDG_CONFIG_HOME/Murello/murello.reg" rest=""
    [ -f "$profile" ] && rest=$(awk '/^\[/ { keep = ($0 !~ /\\Settings\]$/) } keep' "$profile")
    e2e_write_profile "\"StartPath\"=\"$folder\"" '"Minute"=dword:0000000a' '"Hour"=dword:00000000' \
        '"Seconds"=dword:00000000' "\"Layout\"=dword:0000000$layout" '"IncludeSubflders"=dword:00000000' \
        '"AutoRun"=dword:00000000'
    [ -z "$rest" ] || printf '\n%s\n' "$rest" >>"$profile"
    e2e_start_murello
}

desk_stop_murello() {
    kill -TERM "$MURELLO_PID"
    e2e_wait_for "murello to end on SIGTERM" 10 e2e_exited "$MURELLO_PID"
    local rc
    rc=$(e2e_status_of "$MURELLO_PID")
    [ "$rc" -eq 0 ] || e2e_fail "murello: status $rc after SIGTERM"
    cat "$E2E_ROOT/murello.log" >>"$E2E_ROOT/murello-all.log"
}

# The tray: the shell's own StatusNotifier host when it has one, else a stand-alone one on the bus.
desk_watcher_up() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true
}
# The stand-alone host needs X for its strut (under GNOME: Xwayland).
desk_ensure_tray() {
    desk_watcher_up || GDK_BACKEND=x11 e2e_start_sni_host
}

# Exit from the tray menu, the question answered Yes; the program ends with status 0.
desk_exit_yes() {
    e2e_find_sni_item "our tray item"
    local menu layout exit_id question
    menu=$(e2e_sni_property Menu | grep -oE "objectpath '[^']+'" | cut -d"'" -f2)
    layout=$(gdbus call --session --dest "$SNI_SERVICE" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
    exit_id=$(echo "$layout" | grep -oE "\(([0-9]+), \{[^}]*'label': <'Exit'>" | grep -oE '^\([0-9]+' | tr -d '(')
    [ -n "$exit_id" ] || e2e_fail "no Exit in the tray menu: $layout"
    gdbus call --session --dest "$SNI_SERVICE" --object-path "$menu" --method com.canonical.dbusmenu.Event \
        "$exit_id" clicked '<"">' 0 >/dev/null
    e2e_wait_for "the question after Exit" 10 e2e_has_window Question
    question=$(e2e_window_named Question)
    xdotool windowactivate --sync "$question" 2>/dev/null || xdotool windowfocus --sync "$question" 2>/dev/null || true
    xdotool key --window "$question" Return 2>/dev/null || true
    xdotool key Return
    e2e_wait_for "murello to end after Exit" 15 e2e_exited "$MURELLO_PID"
    local rc
    rc=$(e2e_status_of "$MURELLO_PID")
    [ "$rc" -eq 0 ] || e2e_fail "murello: status $rc after Exit"
}

# The monitors as "X Y W H" lines (a shell with two sets DESK_MONITORS); every check covers each.
DESK_MONITORS=${DESK_MONITORS:-"0 0 $DESK_W $DESK_H"}
desk_points_all() {
    local kind=$1 m
    while read -r m; do
        # shellcheck disable=SC2086
        [ -n "$m" ] && "desk_points_$kind" $m
    done <<<"$DESK_MONITORS"
}

# A shell may draw tiles its own way: it overrides this. A shell may define desk_before_fit to change its
# state (workspaces, monitors) before the last start of murello.
desk_expect_tiled() {
    # shellcheck disable=SC2046
    desk_expect "tiled" "$DESK_PAINT_WAIT" $(desk_points_all tile)
}

# The whole check: the own wallpaper first, then centre, the same bitmap path with a new picture, tile,
# fill, stretch and fit, each from a fresh start of murello (the first start takes the backup), then Exit -> Yes.
DESK_PAINT_WAIT=${DESK_PAINT_WAIT:-15}
desk_run_all() {
    [ -n "${DESK_OWN:-}" ] || { desk_make_pictures && desk_set_own "$DESK_OWN"; }
    # shellcheck disable=SC2046
    desk_expect "the user's own wallpaper" "$DESK_PAINT_WAIT" $(desk_points_all own)
    desk_ensure_tray

    desk_start_murello "$HOME/Pictures/centre" 0
    # shellcheck disable=SC2046
    desk_expect "centred" "$DESK_PAINT_WAIT" $(desk_points_all centre)
    desk_stop_murello
    grep -qE '^"NeedStore"=dword:00000000' "$XDG_CONFIG_HOME/Murello/murello.reg" || e2e_fail "no backup taken"

    # The next start shows another picture under the same bitmap path as the one on show.
    desk_start_murello "$HOME/Pictures/again" 0
    # shellcheck disable=SC2046
    desk_expect "another picture of the same name" "$DESK_PAINT_WAIT" $(DESK_COLOUR=$DESK_AGAIN_COLOUR desk_points_all centre)
    desk_stop_murello

    desk_start_murello "$HOME/Pictures/tile" 1
    desk_expect_tiled
    desk_stop_murello
    ! declare -F desk_set_centred >/dev/null || desk_check_large_centred

    # Fill and Stretch: a bitmap of the monitor's own size, shown as it is.
    desk_start_murello "$HOME/Pictures/wide" 4
    # shellcheck disable=SC2046
    desk_expect "filled" "$DESK_PAINT_WAIT" $(desk_points_all fill)
    desk_stop_murello
    desk_start_murello "$HOME/Pictures/wide" 5
    # shellcheck disable=SC2046
    desk_expect "stretched" "$DESK_PAINT_WAIT" $(desk_points_all stretch)
    desk_stop_murello

    ! declare -F desk_before_fit >/dev/null || desk_before_fit
    desk_start_murello "$HOME/Pictures/fit" 2
    # shellcheck disable=SC2046
    desk_expect "fitted" "$DESK_PAINT_WAIT" $(desk_points_all fit)
    desk_exit_yes
    # shellcheck disable=SC2046
    desk_expect "the user's own wallpaper after Exit -> Yes" "$DESK_PAINT_WAIT" $(desk_points_all own)
}

# The middle band of the screen as raw RGB (clear of panels and tray bars, whose content changes).
desk_band() {
    desk_shot "$DESK_SHOTS/band.png" 2>/dev/null && [ -s "$DESK_SHOTS/band.png" ] &&
        gm convert "$DESK_SHOTS/band.png" -crop "${DESK_W}x$((DESK_H - 200))+0+100" +repage -depth 8 "rgb:$1"
}
desk_band_settled() {
    desk_band "$DESK_SHOTS/a.rgb" && sleep 0.3 && desk_band "$DESK_SHOTS/b.rgb" &&
        cmp -s "$DESK_SHOTS/a.rgb" "$DESK_SHOTS/b.rgb" && ! cmp -s "$DESK_SHOTS/b.rgb" "$DESK_SHOTS/before.rgb"
}
desk_band_as_whole() { desk_band "$DESK_SHOTS/p.rgb" && cmp -s "$DESK_SHOTS/p.rgb" "$DESK_SHOTS/whole.rgb"; }

# A picture larger than the screen with odd overhangs (1501x1001 on 1024x768), centred: murello writes
# only the part the screen shows, and the screen must show exactly what the shell shows of the whole
# picture when it centres it itself.
desk_check_large_centred() {
    local big="$HOME/Pictures/large/big.bmp"
    mkdir -p "$HOME/Pictures/large"
    gm convert -size 1501x1001 plasma:fractal "BMP3:$big"
    desk_band "$DESK_SHOTS/before.rgb" || e2e_fail "no screenshot"
    desk_set_centred "$big"
    e2e_wait_for "the shell to show the whole picture centred" "$DESK_PAINT_WAIT" desk_band_settled
    cp "$DESK_SHOTS/b.rgb" "$DESK_SHOTS/whole.rgb"
    cp "$DESK_SHOTS/b.rgb" "$DESK_SHOTS/before.rgb"
    desk_start_murello "$HOME/Pictures/large" 0
    local bitmap="$XDG_DATA_HOME/Murello/Wallpaper/BIG.bmp" size
    e2e_wait_for "murello's bitmap" "$DESK_PAINT_WAIT" test -s "$bitmap"
    size=$(gm identify -format '%wx%h' "$bitmap")
    [ "$size" = 1025x769 ] || e2e_fail "the bitmap is $size, not the 1025x769 part the screen shows"
    e2e_wait_for "the shown part to look as the whole picture" "$DESK_PAINT_WAIT" desk_band_as_whole
    echo "  a picture larger than the screen, centred: as the shell shows it whole"
    desk_stop_murello
}

# Screenshot of an X display's root window (the desktop windows included).
desk_x_shot() {
    xwd -root -silent | gm convert xwd:- "png:$1"
}
