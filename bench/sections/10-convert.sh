# One picture fitted ("Fit desktop": gravlet_convert) to each screen size, against the tools a user would
# otherwise pick and, for JPEG, the floor (libjpeg-turbo at the chosen DCT scale plus the bitmap write).
# shellcheck shell=bash

# name WxH how: how the input is made (gm unless said otherwise)
convert_inputs() {
    local mp24=6000x4000 mp48=8490x5660 mp108=12720x8480 tif=4000x3000 gif=2000x1500 wide=3000x2000
    if [ "$BENCH_QUICK" = 1 ]; then
        mp24=600x400 mp48=849x566 mp108=1272x848 tif=400x300 gif=200x150 wide=300x200
    fi
    cat <<LIST
photo24.jpg $mp24 baseline
photo24p.jpg $mp24 progressive
photo48.jpg $mp48 baseline
photo48p.jpg $mp48 progressive
photo108.jpg $mp108 baseline
photo108p.jpg $mp108 progressive
big.tif $tif -compress LZW
mid.gif $gif -colors 256
wide.pcx $wide plain
wide.tga $wide plain
big.png $tif plain
photo.webp $tif webp
LIST
}

convert_make() {
    local name=$1 size=$2 how=$3 base
    case $how in
    baseline) bench_input "$name" gm convert -size "$size" plasma:fractal -blur 0x1 -quality 90 ;;
    progressive)
        # The baseline's pixels again, progressive and 4:4:4 (the hardest case for a scaled decode).
        base=$(convert_make "${name%p.jpg}.jpg" "$size" baseline)
        bench_input "$name" gm convert "$base" -interlace Line -sampling-factor 1x1 -quality 90
        ;;
    webp)
        base=$(convert_make big.png "$size" plain)
        bench_input "$name" convert_webp "$base"
        ;;
    plain) bench_input "$name" gm convert -size "$size" plasma:fractal ;;
    *)
        # shellcheck disable=SC2086 # the options, word by word
        bench_input "$name" gm convert -size "$size" plasma:fractal $how
        ;;
    esac
}

convert_webp() { vips copy "$1" "$2[Q=90]"; }

section_convert() {
    local conv=$BENCH_BIN/bench/gravlet_convert floor=$BENCH_BIN/bench/gravlet_floor
    local IM=/usr/bin/convert-im6.q16 out=$BENCH_WORK/o.bmp
    local screens=("1920 1080" "3840 2160")
    [ "$BENCH_QUICK" = 1 ] && screens=("192 108" "384 216")
    echo "## One picture fitted to the screen"
    echo
    echo "| input | screen | tool | median ms | ratio to Gravlet | peak MB |"
    echo "|---|---|---|---:|---:|---:|"
    local name size how in w h sw sh fw fh tool t m gt
    while read -r name size how; do
        in=$(convert_make "$name" "$size" "$how")
        w=${size%x*} h=${size#*x}
        for screen in "${screens[@]}"; do
            read -r sw sh <<<"$screen"
            read -r fw fh <<<"$(bench_fit "$w" "$h" "$sw" "$sh")"
            declare -A res=()
            res[gravlet]=$(bench_measure "$conv" "$in" "$out" "$sw" "$sh")
            if [[ $name == *.jpg ]]; then
                res[floor]=$(bench_measure "$floor" "$in" "$out" "$fw" "$fh")
            fi
            bench_have gm && res[gm]=$(bench_measure gm convert -size "${fw}x${fh}" "$in" -resize "${fw}x${fh}!" "$out")
            bench_have vips && res[vips]=$(bench_measure vips thumbnail "$in" "$out" "$fw" --height "$fh" --size force)
            [ -x "$IM" ] && res[im6]=$(bench_measure "$IM" "$in" -resize "${fw}x${fh}!" "$out")
            read -r gt _ <<<"${res[gravlet]}"
            local first="$name ${size}" second="${sw}x${sh}"
            for tool in gravlet floor gm vips im6; do
                [ -n "${res[$tool]:-}" ] || continue
                read -r t m <<<"${res[$tool]}"
                if [ "$t" = fail ]; then
                    echo "| $first | $second | $tool | failed | | |"
                elif [ "$gt" = fail ]; then
                    echo "| $first | $second | $tool | $t | - | $(bench_mb "$m") |"
                else
                    echo "| $first | $second | $tool | $t | $(bench_ratio "$t" "$gt") | $(bench_mb "$m") |"
                fi
                first="" second=""
            done
            unset res
        done
    done < <(convert_inputs)
}
