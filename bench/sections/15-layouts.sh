# "Center", "Tile", "Fill" and "Span" against "fit" and feh --bg-fill (bench/layouts, with the engine's
# prepare_layout): 24, 48 and 108 MP JPEGs, baseline and progressive 4:4:4, prepared for 1920x1080 and
# 3840x2160; "whole" is Center as it was (the whole picture written). Its own table, as bench/layouts
# prints it.
# shellcheck shell=bash

section_layouts() {
    echo "## The layouts against fit"
    echo
    echo '```'
    if [ "$BENCH_QUICK" = 1 ]; then
        "$BENCH_ROOT/bench/layouts" "$BENCH_BIN/bench/prepare_layout" 1 quick
    else
        "$BENCH_ROOT/bench/layouts" "$BENCH_BIN/bench/prepare_layout" "$BENCH_REPEATS"
    fi
    echo '```'
}
