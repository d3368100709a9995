# Harness of the Wine end-to-end tests. A test script sources it with three arguments, the folder of
# the booted prefix (cmake/wine-prefix), Driver.exe and Murello.exe, then calls what it needs:
#   w_setup [needs-program]   temp root, HOME and a copy of the prefix; cleanup by PID on exit;
#                             exits 77 (skipped) when the program is asked for and not built
#   w_start_desktop           private Xvfb (a free display of its own choosing), the anchor that
#                             keeps the prefix's virtual desktop and wineserver alive, desktop up
#   w_driver ARGS...          Driver.exe in the prefix; its stdout on ours
#   w_start_program           Murello.exe in the background; its PID in PROGRAM_PID
#   w_wait_for DESC SECONDS CMD...   retries CMD until it succeeds or the time is up (then fails)
#   steady_for SECONDS CMD...   (waited for) CMD's output unchanged that long: see tests/lib/waits.sh
#   w_shot FILE / w_pixel FILE X Y   a screenshot of the virtual desktop and one pixel of it
#   w_cpu_ticks PID...        user+system clock ticks used so far by the processes
# shellcheck shell=bash disable=SC2034

W_TEMPLATE=$1
W_DRIVER=$2
W_PROGRAM=${3:-}
W_PIDS=()
W_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$W_DIR/../../lib/waits.sh"
. "$W_DIR/../../lib/children.sh"
# Each try of a condition starts a Windows process or two: tried a little less often than on Linux.
WAIT_POLL=0.2

# Where the program keeps things in a prefix (the user is the Unix user).
W_SETTINGS='HKCU\Software\Murello\Murello\Settings'
W_STORE='HKCU\Software\Murello\Murello\Store'
W_OPTIONS='HKCU\Software\Murello\Murello\Options'
W_DESKTOP='HKCU\Control Panel\desktop'
# The frame's pinned interface: its title, the tray callback message and uID, the menu commands.
W_FRAME=Hide
W_WM_TRAYNOTIFY=10001
W_TRAY_UID=130
W_WM_COMMAND=0x0111
W_WM_CLOSE=0x0010
W_WM_LBUTTONDBLCLK=515
W_WM_RBUTTONUP=517
W_ID_PROPERTIES=32776
W_ID_HIDE=32774
W_ID_APP_ABOUT=57664
W_ID_EXIT=32775

w_fail() {
    echo "FAIL: $*" >&2
    local log
    for log in program anchor; do
        if [ -n "${W_ROOT:-}" ] && [ -s "$W_ROOT/$log.log" ]; then
            echo "--- $log output:" >&2
            grep -v 'FS volume label and serial are not available' "$W_ROOT/$log.log" | tail -n 40 >&2
        fi
    done
    if [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ]; then
        echo "--- top-level windows:" >&2
        w_driver windows 2>/dev/null | grep 'vis=1' >&2 || true
    fi
    exit 1
}

w_cleanup() {
    local i pid
    command -v xdotool >/dev/null 2>&1 && [ -n "${DISPLAY:-}" ] && xdotool keyup Return Escape 2>/dev/null || true
    # The Windows processes first (newest first), then the prefix's own server, then the X server.
    for ((i = ${#W_PIDS[@]} - 1; i >= 0; i--)); do
        child_signal TERM "${W_PIDS[i]}"
    done
    for pid in "${W_PIDS[@]}"; do
        for _ in $(seq 30); do child_running "$pid" || break; sleep 0.1; done
        child_signal KILL "$pid"
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        # Ends this prefix's server and what it still runs (explorer, services): all started here.
        wineserver -k >/dev/null 2>&1 || true
        timeout 20 wineserver -w >/dev/null 2>&1 || true
    fi
    if [ -n "${W_XVFB_PID:-}" ]; then
        child_signal TERM "$W_XVFB_PID"
        wait "$W_XVFB_PID" 2>/dev/null || true
    fi
    if [ -n "${W_ROOT:-}" ] && [ -z "${W_KEEP:-}" ]; then
        rm -rf "$W_ROOT"
    fi
}

w_track() {
    W_PIDS+=("$1")
    child_track "$1"
}

# The Wine loader for a program of its own width: run "$(w_loader EXE)" EXE ... Debian's `wine` hands
# a 64-bit program to start.exe, which runs it as another process: its PID, processor time and status
# would not be the program's. A single command, so that `cmd &` gives the program's own PID.
w_loader() {
    local offset machine
    offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    machine=$(od -An -t x2 -j $((offset + 4)) -N 2 "$1" | tr -d ' ')
    if [ "$machine" != 8664 ]; then
        echo wine
    elif [ -x /usr/lib/wine/wine64 ]; then
        echo /usr/lib/wine/wine64
    else
        echo wine64
    fi
}

w_wait_for() {
    local desc=$1 seconds=$2
    shift 2
    wait_until "$seconds" "$@" || w_fail "timed out after ${seconds}s waiting for $desc"
}

# A Unix path as the prefix sees it (drive Z: is /).
w_winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

w_setup() {
    if [ "${1:-}" = needs-program ] && { [ -z "$W_PROGRAM" ] || [ ! -f "$W_PROGRAM" ]; }; then
        echo "SKIP: Murello.exe is not built in this tree"
        exit 77
    fi
    W_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/murello-wine-e2e.XXXXXX")
    trap w_cleanup EXIT
    # A step that fails outside a check (set -e) names itself and shows the program's output too.
    trap 'w_fail "status $? of \"$BASH_COMMAND\" (line $LINENO of ${BASH_SOURCE[0]##*/})"' ERR
    export HOME="$W_ROOT/home"
    mkdir -p "$HOME"
    export WINEPREFIX="$W_ROOT/prefix"
    # Made here when the fixture has not made it yet (a script run by hand).
    bash "$W_DIR/../../../cmake/wine-prefix" "$W_TEMPLATE" "$W_DRIVER" --copy "$WINEPREFIX" ||
        w_fail "no prefix from $W_TEMPLATE"
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
    unset DISPLAY WAYLAND_DISPLAY WINESERVER WINELOADER
    W_USER=$(whoami)
    W_DRIVER_LOADER=$(w_loader "$W_DRIVER")
    W_C="$WINEPREFIX/drive_c"
    W_URL_LOG="$W_C/e2e-urls.log"
    # The prefix's handler of web addresses (see cmake/wine-prefix).
    ln -s "$(realpath "$W_DRIVER")" "$W_C/e2e-driver.exe"
    W_STARTUP="$W_C/users/$W_USER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/StartUp"
    W_WALLPAPER_DIR="$W_C/users/$W_USER/AppData/Local/Murello/Wallpaper"
    W_EXE="$W_ROOT/bin/Murello.exe"
    if [ -n "$W_PROGRAM" ] && [ -f "$W_PROGRAM" ]; then
        # The program and its DLL as they ship: the two files side by side in a folder of their own.
        mkdir -p "$W_ROOT/bin"
        cp "$W_PROGRAM" "$W_EXE"
        [ -f "$(dirname "$W_PROGRAM")/Gravlet.dll" ] && cp "$(dirname "$W_PROGRAM")/Gravlet.dll" "$W_ROOT/bin/"
    fi
}

w_start_xvfb() {
    local out="$W_ROOT/display"
    : >"$out"
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$out" 2>"$W_ROOT/xvfb.log" &
    W_XVFB_PID=$!
    child_track "$W_XVFB_PID"
    local deadline=$((SECONDS + 30))
    until [ -s "$out" ]; do
        [ $SECONDS -lt $deadline ] || w_fail "Xvfb named no display"
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$out")"
}

w_driver() {
    # Output through a file: Wine's helpers may inherit a pipe and hold it open long after the end.
    local out="$W_ROOT/driver.$$.$RANDOM" rc=0
    "$W_DRIVER_LOADER" "$W_DRIVER" "$@" >"$out" 2>"$out.err" </dev/null || rc=$?
    tr -d '\r' <"$out"
    tr -d '\r' <"$out.err" >&2
    rm -f "$out" "$out.err"
    return "$rc"
}

w_start_desktop() {
    w_start_xvfb
    "$W_DRIVER_LOADER" "$W_DRIVER" hide MurelloE2eAnchor 0 >"$W_ROOT/anchor.log" 2>&1 </dev/null &
    local anchor=$!
    w_track "$anchor"
    # The anchor starts the prefix's server; nothing else races it for that.
    w_wait_for "the prefix's wineserver" 60 w_has_wineserver
    w_driver wait-window MurelloE2eAnchor 60 ||
        w_fail "the anchor's window never came (anchor $(child_running "$anchor" && echo running || echo ended))"
    local m
    m=$(w_driver metrics)
    [ "${m%% *}" = 1024x768 ] || w_fail "the virtual desktop is not 1024x768: $m"
}

w_start_program() {
    "$(w_loader "$W_EXE")" "$W_EXE" >>"$W_ROOT/program.log" 2>&1 </dev/null &
    PROGRAM_PID=$!
    w_track "$PROGRAM_PID"
}

# Starts the program and waits for its frame.
w_run_program() {
    w_start_program
    w_driver wait-window "$W_FRAME" 60 || w_fail "the program's window \"$W_FRAME\" never came"
}

w_exited() { ! child_running "$1"; }

# Exit status of a tracked child that has ended.
w_status_of() {
    local rc=0
    wait "$1" || rc=$?
    echo "$rc"
}

# Runs Murello.exe with arguments as from a console: its status in RC, its output and errors (with Unix
# line ends) in $W_ROOT/out and $W_ROOT/err.
w_cli() {
    RC=0
    timeout 30 wine "$W_EXE" "$@" >"$W_ROOT/out.raw" 2>"$W_ROOT/err.raw" </dev/null || RC=$?
    tr -d '\r' <"$W_ROOT/out.raw" >"$W_ROOT/out"
    tr -d '\r' <"$W_ROOT/err.raw" >"$W_ROOT/err"
}
# A value of --status ("picture", "paused", ...).
w_cli_status() { w_cli --status && sed -n "s/^$1: //p" "$W_ROOT/out"; }

# Menu commands and tray clicks reach the frame as the shell would send them.
w_command() { w_driver post "$W_FRAME" "$W_WM_COMMAND" "$1" 0; }
w_tray() { w_driver post "$W_FRAME" "$W_WM_TRAYNOTIFY" "${2:-$W_TRAY_UID}" "$1"; }

# "TYPE data" of a registry value, or nothing when it is missing.
w_reg() { w_driver reg-get "$1" "$2" 2>/dev/null || true; }
w_expect_reg() {
    local got
    got=$(w_reg "$1" "$2")
    [ "$got" = "$3" ] || w_fail "$1 \"$2\" is \"$got\", expected \"$3\""
}

w_shot() { import-im6.q16 -display "$DISPLAY" -window root "png:$1" 2>/dev/null; }

# "r g b" of one pixel of a picture file.
w_pixel() {
    convert-im6.q16 "$1" -crop "1x1+$2+$3" +repage -depth 8 rgb:- | od -An -tu1 | tr -s ' ' | sed 's/^ //; s/ $//'
}

# Whether "r g b" lies within tol of the expected "R G B" on every channel.
w_near() {
    local tol=$3 a b i
    read -ra a <<<"$1"
    read -ra b <<<"$2"
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ "${d#-}" -le "$tol" ] || return 1
    done
}

w_cpu_ticks() {
    local total=0 pid f
    for pid in "$@"; do
        [ -r "/proc/$pid/stat" ] || continue
        # Fields after the command name (which may hold blanks): utime is the 12th, stime the 13th.
        read -ra f <<<"$(sed 's/^.*) //' "/proc/$pid/stat")"
        total=$((total + f[11] + f[12]))
    done
    echo "$total"
}

# The prefix's own wineserver (it serves every Windows process of the prefix): its working folder is
# named after the prefix folder's device and inode.
w_wineserver_pid() {
    local pid mark
    # shellcheck disable=SC2046
    mark=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
    for pid in /proc/[0-9]*; do
        case $(cat "$pid/comm" 2>/dev/null) in wineserver | wineserver64) ;; *) continue ;; esac
        case $(readlink "$pid/cwd" 2>/dev/null) in */"$mark") echo "${pid#/proc/}" ;; esac
    done
}

w_has_wineserver() { [ -n "$(w_wineserver_pid)" ]; }

# Pictures: the 160x120 quadrant pattern (red, green / blue, yellow) in a file of the given format.
W_RED="200 30 30" W_GREEN="30 200 30" W_BLUE="30 30 200" W_YELLOW="220 220 40"
w_quad() {
    local src="$W_ROOT/quad.ppm"
    if [ ! -f "$src" ]; then
        convert-im6.q16 \( -size 80x60 "xc:rgb(${W_RED// /,})" "xc:rgb(${W_GREEN// /,})" +append \) \
            \( -size 80x60 "xc:rgb(${W_BLUE// /,})" "xc:rgb(${W_YELLOW// /,})" +append \) -append "ppm:$src"
    fi
    mkdir -p "$(dirname "$1")"
    case $1 in
    *.jpg) gm convert "$src" -quality 95 "$1" ;;
    *.bmp) gm convert "$src" "BMP3:$1" ;;
    *) gm convert "$src" "$1" ;;
    esac
}

# The colour at each quadrant's middle of a copy of the pattern whose top left is at X,Y and whose
# quadrants are W x H: "ok" when all four are near the pattern's colours.
w_quad_at() {
    local shot=$1 x=$2 y=$3 w=$4 h=$5
    w_near "$(w_pixel "$shot" $((x + w / 2)) $((y + h / 2)))" "$W_RED" 24 &&
        w_near "$(w_pixel "$shot" $((x + w + w / 2)) $((y + h / 2)))" "$W_GREEN" 24 &&
        w_near "$(w_pixel "$shot" $((x + w / 2)) $((y + h + h / 2)))" "$W_BLUE" 24 &&
        w_near "$(w_pixel "$shot" $((x + w + w / 2)) $((y + h + h / 2)))" "$W_YELLOW" 24
}

# Writes settings before a start: w_settings Name=TYPE:value ...
w_settings() {
    local pair name rest
    for pair in "$@"; do
        name=${pair%%=*}
        rest=${pair#*=}
        w_driver reg-set "$W_SETTINGS" "$name" "${rest%%:*}" "${rest#*:}" || w_fail "cannot write $name"
    done
}

# Width and height of a BMP file, from its header ("W H"; a bottom-up height is positive).
w_bmp_size() {
    local w h
    w=$(od -An -t d4 -j 18 -N 4 "$1" | tr -d ' ')
    h=$(od -An -t d4 -j 22 -N 4 "$1" | tr -d ' ')
    echo "$w ${h#-}"
}

# The program's exit dialog: waits for the question, checks its text, answers (Yes 6, No 7).
w_answer_exit() {
    w_driver dialog Question 60 || w_fail "no question at exit"
    local said
    said=$(w_driver statics Question 5)
    grep -qxF "Want you restore the old wallpaper?" <<<"$said" || w_fail "the question at exit says: $said"
    w_driver click Question "$1"
}

# The taskbar strip (the bottom 20 rows) of a screenshot, as raw RGB.
w_taskbar() {
    w_shot "$W_ROOT/taskbar.png" && convert-im6.q16 "$W_ROOT/taskbar.png" -crop 1024x20+0+748 +repage -depth 8 "rgb:$1"
}

# "X Y" on the screen of the middle of the rightmost run of columns that differ between two taskbar
# strips: where a tray icon came. Fails when nothing changed.
w_tray_spot() {
    { cmp -l "$1" "$2" 2>/dev/null || true; } | awk '
        { i = int(($1 - 1) / 3); x = i % 1024; y = int(i / 1024); col[x] = 1; ys[x] = ys[x] " " y }
        END {
            right = -1
            for (x = 1023; x >= 0; x--) if (x in col) { right = x; break }
            if (right < 0) exit 1
            left = right
            while ((left - 1) in col || (left - 2) in col) left--
            print int((left + right) / 2), 748 + 10
        }'
}

# The tray icon that appeared since the strip in $1 was taken: waits for it, sets TRAY_X and TRAY_Y.
w_find_tray_icon() {
    local spot=""
    local deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ]; do
        w_taskbar "$W_ROOT/after.rgb" && spot=$(w_tray_spot "$1" "$W_ROOT/after.rgb") && break
        sleep 0.3
    done
    [ -n "$spot" ] || w_fail "no tray icon appeared on the taskbar"
    read -r TRAY_X TRAY_Y <<<"$spot"
}

# A real click: the pointer moved there and seen there by Wine first. w_click X Y BUTTON [COUNT]
w_click() {
    xdotool mousemove "$1" "$2"
    w_driver cursor-at "$1" "$2" 30 || w_fail "the pointer did not reach $1,$2"
    xdotool click --repeat "${4:-1}" --delay 100 "$3"
}

# A real double click at X,Y until CMD holds: w_double_click DESC X Y CMD... On a loaded machine the two
# clicks may reach Wine further apart than the double-click time, so up to three tries are made.
w_double_click() {
    local desc=$1 x=$2 y=$3 try i
    shift 3
    for try in 1 2 3; do
        w_click "$x" "$y" 1 2
        for i in $(seq 50); do
            "$@" >/dev/null 2>&1 && return 0
            sleep 0.2
        done
        echo "double click $try at $x,$y: no $desc yet" >&2
    done
    w_fail "no $desc after three double clicks"
}

# A menu (class #32768) on screen.
w_menu_open() { w_driver windows | grep -q 'vis=1 #32768'; }
w_menu_closed() { ! w_menu_open; }
# No tip window on screen (a tray icon's tip, shown while the pointer rests on it, lies over the
# bottom of a menu opened from the icon).
w_no_tip() { ! w_driver windows | grep -q 'vis=1 tooltips_class32'; }

# A real click on the Nth item of the open menu, separators not counted, from the top (1, 2, ...) or
# from the bottom (-1 the last). Wine's menus here take no keys from xdotool (the virtual desktop never
# gets the X focus without a window manager), so the items are found in a screenshot: runs of rows
# holding a pixel much darker than the menu's own background (the darkest of a row, not its mean: a short
# item such as "Exit" in a wide menu darkens its rows' mean by little). A menu drawn in part, or with a
# tip over it, would give the wrong rows: the same rows in every screenshot for a while, and no tip
# on screen, say it is drawn whole.
w_click_menu_item() {
    w_wait_for "the menu drawn whole, with nothing over it" 60 steady_for 1 w_menu_rows "$1"
    local l t r b row
    read -r l t r b row <<<"$STEADY_VALUE"
    w_click $(((l + r) / 2)) "$row" 1
}
# "left top right bottom row" of the open menu and the middle row of its item N, from a screenshot.
w_menu_rows() {
    local rect l t r b rows
    w_no_tip || return 1
    rect=$(w_driver rect '#32768') || return 1
    read -r l t r b <<<"$rect"
    w_shot "$W_ROOT/menu.png" || return 1
    rows=$(convert-im6.q16 "$W_ROOT/menu.png" -crop "$((r - l - 8))x$((b - t))+$((l + 4))+$t" +repage \
        -colorspace gray -depth 8 gray:- | od -An -v -tu1 | tr -s ' ' '\n' | sed '/^$/d' |
        awk -v width="$((r - l - 8))" '
            { row = int((NR - 1) / width) + 1; if (!(row in m) || $1 < m[row]) m[row] = $1; rows = row }
            END { for (i = 1; i <= rows; i++) print m[i] }' |
        awk -v top="$t" -v want="$1" '
            { v[NR] = $1; if ($1 > bg) bg = $1 }
            END {
                for (i = 1; i <= NR + 1; i++) {
                    dark = (i <= NR && bg - v[i] > 60)
                    if (dark && !run) { run = 1; start = i }
                    if (!dark && run) { run = 0; if (i - start >= 4) mid[++n] = top + int((start + i) / 2) - 1 }
                }
                k = want < 0 ? n + 1 + want : want
                if (k >= 1 && k <= n) print mid[k]
            }')
    [ -n "$rows" ] || return 1
    echo "$rect $rows"
}

# Conditions for w_wait_for, read afresh at every try.
# w_is enabled|checked|text CAPTION ID VALUE: a control's state or text.
w_is() { [ "$(w_driver "$1" "$2" "$3")" = "$4" ]; }
# w_lines FILE TEXT N: the file holds exactly N lines that are TEXT.
w_lines() { [ "$(grep -cxF -- "$2" "$1" 2>/dev/null)" -eq "$3" ]; }
# w_files DIR N: the folder holds N files.
w_files() { [ "$(find "$1" -type f 2>/dev/null | wc -l)" -eq "$2" ]; }
# w_expect text|checked|enabled CAPTION ID VALUE: waits a little for it (a dialog may show before its
# controls are filled), then fails naming what the control holds.
w_expect() {
    local deadline=$((SECONDS + 30)) got
    while :; do
        got=$(w_driver "$1" "$2" "$3" 2>/dev/null) || true
        [ "$got" = "$4" ] && return 0
        [ $SECONDS -lt $deadline ] || w_fail "$1 of control $3 in \"$2\" is \"$got\", expected \"$4\""
        sleep 0.2
    done
}
