#!/usr/bin/env bash
# The show: a folder with a picture of each of the six formats and a shell link (made with
# IShellLink) to a picture elsewhere, interval 0:0:1. Each becomes the wallpaper in turn, converted
# into the per-user wallpaper folder under the upper-cased stem of its source; the desktop values
# have their types and values after every picture; each bitmap holds the picture the right way up at
# its own size; a name outside the ANSI code page is found and converted; names that only look like
# pictures are passed over; the walk goes round again.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop

pics="$W_ROOT/pics"
for ext in bmp gif jpg tif pcx tga; do
    w_quad "$pics/pic_$ext.$ext"
done
w_quad "$pics/Café_日本.gif"
w_quad "$W_ROOT/elsewhere/Linked.jpg"
w_driver make-lnk "$(w_winpath "$pics/shortcut.lnk")" "$(w_winpath "$W_ROOT/elsewhere/Linked.jpg")"
# Never taken: ".jpeg" holds no ".jpg"; a link to a text file with no picture ending of its own.
w_quad "$pics/photo.jpeg"
echo text >"$W_ROOT/elsewhere/readme.txt"
w_driver make-lnk "$(w_winpath "$pics/totext.lnk")" "$(w_winpath "$W_ROOT/elsewhere/readme.txt")"

w_settings "StartPath=REG_SZ:$(w_winpath "$pics")" Hour=REG_DWORD:0 Minute=REG_DWORD:0 Seconds=REG_DWORD:1 \
    Layout=REG_DWORD:0
w_run_program

# Two rounds: every picture at least once, then all of them again (the walk starts over).
# Only ASCII letters are upper-cased in the stem.
names=(PIC_BMP.bmp PIC_GIF.bmp PIC_JPG.bmp PIC_TIF.bmp PIC_PCX.bmp PIC_TGA.bmp LINKED.bmp CAFé_日本.bmp)
mkdir -p "$W_ROOT/seen"
w_driver watch-wallpaper 40 --copy "$(w_winpath "$W_ROOT/seen")" "${names[@]}" >"$W_ROOT/round1.txt" || {
    cat "$W_ROOT/round1.txt" >&2
    w_fail "not every picture became the wallpaper"
}
# Copied in both rounds: on a loaded machine the driver may come too late for one bitmap in one.
w_driver watch-wallpaper 40 --copy "$(w_winpath "$W_ROOT/seen")" "${names[@]}" >"$W_ROOT/round2.txt" ||
    w_fail "the walk did not go round again"

# Each bitmap, copied as it came: the pattern at its own size (layout 0), the right way up.
for name in "${names[@]}"; do
    bmp="$W_ROOT/seen/$name"
    [ -f "$bmp" ] || w_fail "$name was not there to copy when it was on show, in either round"
    [ "$(w_bmp_size "$bmp")" = "160 120" ] || w_fail "$name is $(w_bmp_size "$bmp"), not 160x120"
    w_quad_at "$bmp" 0 0 80 60 || w_fail "$name does not hold the pattern the right way up"
done
grep -qF "CAFé_日本.bmp" "$W_ROOT/round1.txt" || w_fail "the non-ASCII name was not kept as it is: $(cat "$W_ROOT/round1.txt")"

# Every picture went into the per-user wallpaper folder; the values beside it had their types.
wallpaper_dir="C:\\users\\$W_USER\\AppData\\Local\\Murello\\Wallpaper"
while IFS= read -r line; do
    path=${line%% | *}
    [ "$path" = "REG_SZ " ] && continue # the fresh prefix's empty value, before the first picture
    case $path in
    "REG_SZ $wallpaper_dir\\"*.bmp) ;;
    *) w_fail "a wallpaper outside the wallpaper folder: $line" ;;
    esac
    grep -qF ' | style=REG_DWORD 1 | tile=REG_SZ 0' <<<"$line" || w_fail "desktop values: $line"
    grep -qiE 'PHOTO|TOTEXT|README' <<<"$path" && w_fail "a file without a picture ending was shown: $line"
done <"$W_ROOT/round1.txt"

# The folder holds only the bitmap on show.
w_wait_for "one bitmap in the wallpaper folder" 30 w_files "$W_WALLPAPER_DIR" 1
kill -0 "$PROGRAM_PID" || w_fail "the program ended"
echo PASS
