# A picture per monitor on a desktop of one picture: the 24 MP JPEG fitted to each of two 4K monitors,
# then the spanned composite of both (7680x2160); the composite's share of the whole change.
# shellcheck shell=bash

section_spanned() {
    local sw=3840 sh=2160 size=6000x4000
    [ "$BENCH_QUICK" = 1 ] && sw=384 sh=216 size=600x400
    local in data=$BENCH_WORK/data/Wallpaper ct cm st sm
    in=$(convert_make photo24.jpg "$size" baseline)
    mkdir -p "$data"
    read -r ct cm <<<"$(bench_measure "$BENCH_BIN/bench/gravlet_convert" "$in" "$data/1-A.bmp" "$sw" "$sh")"
    cp "$data/1-A.bmp" "$data/2-B.bmp"
    read -r st sm <<<"$(bench_measure "$BENCH_BIN/bench/spanned_composite" "$data/1-A.bmp" "$data/2-B.bmp" "$sw" "$sh")"
    echo "## Two ${sw}x${sh} monitors, one spanned picture"
    echo
    echo "| step | median ms | whole change / two conversions | peak MB |"
    echo "|---|---:|---:|---:|"
    echo "| convert, each monitor | $ct | - | $(bench_mb "$cm") |"
    echo "| spanned composite | $st | $(awk -v c="$ct" -v s="$st" 'BEGIN{if (c > 0) printf "%.2f", (2*c+s)/(2*c); else print "-"}') | $(bench_mb "$sm") |"
}
