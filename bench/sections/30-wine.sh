# Gravlet.dll under Wine (informative: much of it is Wine's own cost), the 24 MP JPEG fitted to
# 1920x1080, when the win64 build is there (scripts/test makes it). The Windows process is not a child
# that time(1) waits for, so its peak is read from /proc while it runs (VmHWM). Not in the quick mode:
# a Wine prefix alone takes longer than the rest of it.
# shellcheck shell=bash

section_wine() {
    local exe=$BENCH_ROOT/build/win64/bin/gravlet_convert.exe
    echo "## Gravlet.dll under Wine"
    echo
    if [ "$BENCH_QUICK" = 1 ] || [ ! -f "$exe" ] || ! bench_have wine; then
        echo "Skipped (quick mode, or no win64 build or no Wine)."
        return 0
    fi
    local prefix=$BENCH_WORK/wine in small times=() peaks=() i start runner peak p h
    in=$(convert_make photo24.jpg 6000x4000 baseline)
    small=$(bench_input small.jpg gm convert -size 640x480 plasma:fractal -quality 90)
    "$BENCH_ROOT/cmake/wine-run" "$prefix" "$exe" "$small" "$BENCH_WORK/o.bmp" 64 64 >/dev/null 2>&1 || true # the prefix, once
    for ((i = 0; i < BENCH_REPEATS; i++)); do
        start=$(date +%s%N)
        "$BENCH_ROOT/cmake/wine-run" "$prefix" "$exe" "$in" "$BENCH_WORK/o.bmp" 1920 1080 >/dev/null 2>&1 &
        runner=$!
        peak=0
        while kill -0 "$runner" 2>/dev/null; do
            for p in $(pgrep -f "gravlet_convert.exe $in" || true); do
                h=$(awk '/VmHWM/{print $2}' "/proc/$p/status" 2>/dev/null || true)
                if [ -n "$h" ] && [ "$h" -gt "$peak" ]; then peak=$h; fi
            done
            sleep 0.02
        done
        wait "$runner" || true
        times+=($((($(date +%s%N) - start) / 1000000)))
        peaks+=("$peak")
    done
    echo "| input | tool | median ms | peak MB |"
    echo "|---|---|---:|---:|"
    echo "| photo24.jpg 6000x4000 | Gravlet.dll (Wine) | $(bench_median "${times[@]}") | $(bench_mb "$(bench_median "${peaks[@]}")") |"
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
