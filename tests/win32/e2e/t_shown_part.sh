#!/usr/bin/env bash
# A picture larger than the 1024x768 virtual desktop, centred (layout 0) or tiled (layout 1): the program
# keeps only the part the desktop shows, and the desktop must look exactly as it does with the whole
# picture as the bitmap, whichever way Wine places a bitmap larger than itself. Odd and even overhangs.
# cases: centre-odd centre-even tile-odd
set -euo pipefail
. "$(dirname "$0")/harness.sh"
case=${4:?a case}

w_setup needs-program
w_start_desktop
layout=0 size=1501x1001
case $case in
centre-even) size=1400x900 ;;
tile-odd) layout=1 ;;
esac
pics="$W_ROOT/pics"
mkdir -p "$pics"
gm convert -size "$size" plasma:fractal "BMP3:$pics/big.bmp"
gm convert -size 8x8 "xc:#ff00ff" "BMP3:$W_ROOT/solid.bmp"

# The desktop above the taskbar as raw RGB (Wine paints over its taskbar after a change).
desk() { w_shot "$W_ROOT/shot.png" && convert-im6.q16 "$W_ROOT/shot.png" -crop 1024x748+0+0 +repage -depth 8 "rgb:$1"; }
solid() { desk "$W_ROOT/s.rgb" && w_near "$(w_pixel "$W_ROOT/shot.png" 512 300)" "255 0 255" 0; }
changed() { desk "$W_ROOT/c.rgb" && ! w_near "$(w_pixel "$W_ROOT/shot.png" 512 300)" "255 0 255" 0; }
# A checksum of the desktop as it is now (in $W_ROOT/d.rgb): the same for a while, it is drawn whole (a
# large bitmap is painted in parts, and a loaded machine can stall one for longer than a glance).
desk_sum() { desk "$W_ROOT/d.rgb" && md5sum <"$W_ROOT/d.rgb"; }

# Before: the whole picture as the bitmap, as the program wrote it before it kept only a part.
w_driver set-wallpaper "$(w_winpath "$W_ROOT/solid.bmp")" 1
w_wait_for "the solid colour" 60 solid
w_driver set-wallpaper "$(w_winpath "$pics/big.bmp")" "$layout"
w_wait_for "the whole picture" 60 changed
w_wait_for "the desktop to settle" 60 steady_for 2 desk_sum
cp "$W_ROOT/d.rgb" "$W_ROOT/whole.rgb"
w_driver set-wallpaper "$(w_winpath "$W_ROOT/solid.bmp")" 1
w_wait_for "the solid colour again" 60 solid

# After: the program with the picture's folder.
w_settings "StartPath=REG_SZ:$(w_winpath "$pics")" Hour=REG_DWORD:0 Minute=REG_DWORD:10 Seconds=REG_DWORD:0 \
    Layout=REG_DWORD:$layout
w_run_program
bitmap="$W_WALLPAPER_DIR/BIG.bmp"
w_wait_for "the program's bitmap" 60 test -s "$bitmap"
read -r bw bh <<<"$(w_bmp_size "$bitmap")"
[ "$bw" -le 1025 ] && [ "$bh" -le 769 ] || w_fail "the bitmap is ${bw}x${bh}, not the part the desktop shows"
same() { desk "$W_ROOT/p.rgb" && cmp -s "$W_ROOT/p.rgb" "$W_ROOT/whole.rgb"; }
w_wait_for "the desktop as with the whole picture" 60 same
echo PASS
