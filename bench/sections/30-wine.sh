# Gravlet.dll under Wine against libgravlet.so in the same run, the 24 MP JPEG fitted to 1920x1080, when
# the win64 build is there (scripts/test makes it). Both decode with the same libraries. The time is the
# median of one conversion timed inside the process (gravlet_convert REPEATS), so that Wine's start is
# not in it. The Windows process is not a child that time(1) waits for, so its peak is read from /proc
# while it runs (VmHWM); each process's own share is its peak for a 64x64 picture, shown beside it. Not in the
# quick mode: a Wine prefix alone takes longer than the rest of it.
# shellcheck shell=bash

# bench_wine_peak PREFIX EXE IN BOXW BOXH [REPEATS]: the peak resident size (KB) of converting IN under
# Wine.
bench_wine_peak() {
    local runner peak=0 p h
    "$BENCH_ROOT/cmake/wine-run" "$1" "$2" "$3" "$BENCH_WORK/o.bmp" "$4" "$5" ${6:+"$6"} >"$BENCH_WORK/wine.out" 2>&1 &
    runner=$!
    while kill -0 "$runner" 2>/dev/null; do
        for p in $(pgrep -f "gravlet_convert.exe $3" || true); do
            h=$(awk '/VmHWM/{print $2}' "/proc/$p/status" 2>/dev/null || true)
            if [ -n "$h" ] && [ "$h" -gt "$peak" ]; then peak=$h; fi
        done
        sleep 0.02
    done
    wait "$runner" || true
    echo "$peak"
}

section_wine() {
    local exe=$BENCH_ROOT/build/win64/bin/gravlet_convert.exe linux=$BENCH_BIN/bench/gravlet_convert
    echo "## Gravlet.dll under Wine"
    echo
    if [ "$BENCH_QUICK" = 1 ] || [ ! -f "$exe" ] || ! bench_have wine; then
        echo "Skipped (quick mode, or no win64 build or no Wine)."
        return 0
    fi
    local prefix=$BENCH_WORK/wine in small i peaks=() base lbase lms lpeak wms wpeak
    in=$(convert_make photo24.jpg 6000x4000 baseline)
    small=$(bench_input small.jpg gm convert -size 64x64 plasma:fractal -quality 90)
    "$BENCH_ROOT/cmake/wine-run" "$prefix" "$exe" "$small" "$BENCH_WORK/o.bmp" 64 64 >/dev/null 2>&1 || true # the prefix, once
    lms=$("$linux" "$in" "$BENCH_WORK/o.bmp" 1920 1080 "$BENCH_REPEATS")
    /usr/bin/time -f "%M" -o "$BENCH_WORK/time" "$linux" "$in" "$BENCH_WORK/o.bmp" 1920 1080 >/dev/null 2>&1
    lpeak=$(cat "$BENCH_WORK/time")
    # The small picture converted 300 times: the process lives long enough for its peak to be read.
    /usr/bin/time -f "%M" -o "$BENCH_WORK/time" "$linux" "$small" "$BENCH_WORK/o.bmp" 64 64 300 >/dev/null 2>&1
    lbase=$(cat "$BENCH_WORK/time")
    "$BENCH_ROOT/cmake/wine-run" "$prefix" "$exe" "$in" "$BENCH_WORK/o.bmp" 1920 1080 "$BENCH_REPEATS" \
        >"$BENCH_WORK/wine.out" 2>&1 || true
    wms=$(tr -d '\r' <"$BENCH_WORK/wine.out" | tail -n1)
    for ((i = 0; i < BENCH_REPEATS; i++)); do
        peaks+=("$(bench_wine_peak "$prefix" "$exe" "$in" 1920 1080)")
    done
    wpeak=$(bench_median "${peaks[@]}")
    base=$(bench_wine_peak "$prefix" "$exe" "$small" 64 64 300)
    echo "| photo24.jpg 6000x4000 to 1920x1080 | median ms | peak MB | of it the process's own (64x64) | peak MB above that |"
    echo "|---|---:|---:|---:|---:|"
    echo "| libgravlet.so | $lms | $(bench_mb "$lpeak") | $(bench_mb "$lbase") | $(bench_mb $((lpeak - lbase))) |"
    echo "| Gravlet.dll (Wine, 64 bits) | $wms | $(bench_mb "$wpeak") | $(bench_mb "$base") | $(bench_mb $((wpeak - base))) |"
    echo "| Gravlet.dll / libgravlet.so | $(bench_ratio "$wms" "$lms") | $(bench_ratio "$wpeak" "$lpeak") | | $(bench_ratio $((wpeak - base)) $((lpeak - lbase))) |"
    WINEPREFIX="$prefix/prefix" wineserver -k >/dev/null 2>&1 || true # this prefix's server only

    # Murello.exe while it waits (bench/idle_wine), with the Wine end-to-end tests' prefix and driver.
    local win=$BENCH_ROOT/build/win64
    if [ -f "$win/Murello.exe" ] && [ -f "$win/bin/Driver.exe" ] && bench_have Xvfb; then
        echo
        echo "### Murello.exe under Wine while it waits (${IDLE_SECONDS:-30} s a case)"
        echo
        nice "$BENCH_ROOT/bench/idle_wine" "$win/wine/shared" "$win/bin/Driver.exe" \
            "$win/Murello.exe" "${IDLE_SECONDS:-30}"
    fi
}
