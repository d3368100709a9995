# The change cost on the desktops that are told a file (GNOME, MATE, Cinnamon through dconf): from
# `murello --next` to the desktop's key written, against the conversion alone (bench/desktop_change).
# shellcheck shell=bash

section_change() {
    local size=6000x4000 sizes=(1920x1080 3840x2160)
    [ "$BENCH_QUICK" = 1 ] && size=600x400 sizes=(640x480)
    echo "## A change on the desktops told a file (median of $BENCH_REPEATS)"
    echo
    local photo
    photo=$(bench_input peer24.jpg gm convert -size "$size" plasma:fractal -blur 0x1 -quality 90)
    "$BENCH_ROOT/bench/desktop_change" "$(bench_program)" "$BENCH_BIN/bench/gravlet_convert" \
        "$BENCH_BIN/bench/root_change" "$photo" "$BENCH_REPEATS" "${sizes[@]}"
}
