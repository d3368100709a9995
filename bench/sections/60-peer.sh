# The peers: the root-window setters feh, xwallpaper and hsetroot beside `murello --next` in every
# layout at 1080p and 4K (bench/peer_set, with the command line's answer time), then a popular wallpaper
# rotator from the archive while it waits, for the idle table: the same counts as bench/idle (context
# switches of all its threads, resident and private memory) under a private Xvfb and session bus, one
# local folder of pictures, an hour between changes. It refuses to run as root, so it runs as nobody.
# All are installed from the optional package list when missing (as root).
# shellcheck shell=bash

section_peer() {
    peer_setters
    echo
    peer_rotator
}

peer_setters() {
    local size=6000x4000 sizes=(1920x1080 3840x2160)
    [ "$BENCH_QUICK" = 1 ] && size=600x400 sizes=(640x480)
    echo "## Murello beside the root-window setters (time to the root picture's change, median of $BENCH_REPEATS)"
    echo
    peer_install
    local photo progressive
    photo=$(bench_input peer24.jpg gm convert -size "$size" plasma:fractal -blur 0x1 -quality 90)
    progressive=$(bench_input peer24p.jpg gm convert "$photo" -interlace Line -sampling-factor 1x1 -quality 90)
    if [ "$BENCH_QUICK" = 1 ]; then
        PEER_LAYOUTS="center fit" "$BENCH_ROOT/bench/peer_set" "$(bench_program)" "$BENCH_BIN/bench/root_change" \
            "$photo" "$progressive" 1 "${sizes[@]}"
    else
        "$BENCH_ROOT/bench/peer_set" "$(bench_program)" "$BENCH_BIN/bench/root_change" "$photo" "$progressive" \
            "$BENCH_REPEATS" "${sizes[@]}"
    fi
}

peer_install() {
    if { ! bench_have variety || ! bench_have feh || ! bench_have xwallpaper || ! bench_have hsetroot; } &&
        [ "$(id -u)" = 0 ] && [ "$BENCH_QUICK" = 0 ]; then
        . "$BENCH_ROOT/scripts/lib/common.sh"
        mapfile -t packages < <(sed -e 's/#.*//' "$BENCH_ROOT/scripts/packages/optional/bench-peer.txt" | xargs -n1)
        murello_install_packages "${packages[@]}" >&2 || true
    fi
}

peer_rotator() {
    local seconds=${IDLE_SECONDS:-30}
    [ "$BENCH_QUICK" = 1 ] && seconds=1
    echo "## A popular rotator while it waits (${seconds} s)"
    echo
    if ! bench_have variety || ! bench_have setpriv; then
        echo "Not run: variety (package variety) or setpriv is not installed."
        return 0
    fi
    (
        . "$BENCH_ROOT/tests/linux/e2e/harness.sh"
        e2e_setup
        e2e_start_xvfb 1920x1080x24
        local home=$E2E_ROOT/peer
        mkdir -p "$home/pics" "$home/.config/variety"
        gm convert -size 640x480 plasma:fractal "$home/pics/a.jpg"
        cp "$home/pics/a.jpg" "$home/pics/b.jpg"
        # No first-run dialog; only the local folder; no downloads, no quotes, no clock.
        : >"$home/.config/variety/.firstrun"
        cat >"$home/.config/variety/variety.conf" <<CONF
change_enabled = True
change_on_start = False
change_interval = 3600
download_enabled = False
quotes_enabled = False
clock_enabled = False
src1 = True|folder|$home/pics
CONF
        chown -R 65534:65534 "$home"
        chmod 755 "$E2E_ROOT"
        setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin \
            DISPLAY="$DISPLAY" NO_AT_BRIDGE=1 dbus-run-session -- variety >"$E2E_ROOT/peer.log" 2>&1 &
        local session=$! pid="" i
        for ((i = 0; i < 300; i++)); do
            pid=$(pgrep -P "$session" -f variety | head -n1 || true)
            [ -z "$pid" ] || break
            sleep 0.1
        done
        [ -n "$pid" ] || { echo "Not run: variety did not start ($(tail -n1 "$E2E_ROOT/peer.log"))."; exit 0; }
        sleep $((BENCH_QUICK == 1 ? 3 : 15)) # its start: the window, the tray icon, the first look at the folder
        local before after
        before=$(cat /proc/"$pid"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n + 0}')
        sleep "$seconds"
        after=$(cat /proc/"$pid"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n + 0}')
        echo "| program | wake-ups/s | resident MB | private MB | private dirty MB |"
        echo "|---|---:|---:|---:|---:|"
        awk -v a="$before" -v b="$after" -v s="$seconds" '/^Rss:/ {r = $2} /^Private_(Clean|Dirty):/ {p += $2}
            /^Private_Dirty:/ {d = $2}
            END {printf "| variety | %.2f | %.1f | %.1f | %.1f |\n", (b - a) / s, r / 1024, p / 1024, d / 1024}' \
            /proc/"$pid"/smaps_rollup
        # Everything under its session (the bus, services the bus started for it), by PID.
        local tree=("$session") next=("$session") p
        while [ ${#next[@]} -gt 0 ]; do
            mapfile -t next < <(for p in "${next[@]}"; do pgrep -P "$p" || true; done)
            tree+=("${next[@]}")
        done
        # The deepest first, while its parent is there to reap it.
        for ((i = ${#tree[@]} - 1; i >= 0; i--)); do
            kill "${tree[i]}" 2>/dev/null || true
            sleep 0.2
        done
    )
}
