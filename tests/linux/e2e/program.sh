#!/usr/bin/env bash
# The whole program under Xvfb with the plain X11 back end: a folder of pictures with tricky names,
# interval 0:0:1, layout 2 (fit on desktop) on an 800x600 screen. The root window shows the pictures in
# turn, fitted; the wallpaper folder holds only the bitmap on show; the profile and its backup are
# written; a second instance ends at once; SIGTERM ends the program cleanly, asking nothing.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_session 800x600x24
pics="$HOME/My Pictures"
mkdir -p "$pics/sub"
gm convert -size 480x640 xc:'#ff0000' "$pics/Sunset.JPG"         # fitted: 449x599
gm convert -size 200x100 xc:'#0000ff' "$pics/scan.tiff"          # taken: contains ".tif"
gm convert -size 320x200 xc:'#00ff00' "$pics/Été \"quoted\" \$HOME & more.gif"
gm convert -size 50x50 xc:'#ffff00' "$pics/photo.jpeg"           # never taken
echo "not a picture" >"$pics/notes.bmp.txt"                      # taken; its conversion fails
gm convert -size 60x60 xc:'#ff00ff' "$pics/sub/skipped.bmp"      # subfolders are off
e2e_write_profile "\"StartPath\"=\"$pics\"" '"Minute"=dword:00000000' '"Hour"=dword:00000000' \
    '"Seconds"=dword:00000001' '"Layout"=dword:00000002' '"IncludeSubflders"=dword:00000000'
e2e_start_murello
wallpapers="$XDG_DATA_HOME/Murello/Wallpaper"
profile="$XDG_CONFIG_HOME/Murello/murello.reg"

# Pixels of the root window as "x y r g b" lines; "red" allows for the JPEG's rounding.
root_pixels() { xwd -root -silent | gm convert -depth 8 xwd:- txt:- | awk -F'[,: ()#]+' '{ print $1, $2, $3, $4, $5 }'; }
centre_is_red() {
    xwd -root -silent | gm convert -depth 8 -crop 1x1+400+300 xwd:- txt:- |
        awk -F'[,: ()#]+' '{ exit !($3 > 200 && $4 < 60 && $5 < 60) }'
}

seen=" "
shown_red=""
deadline=$((SECONDS + 40))
while [ $SECONDS -lt $deadline ]; do
    files=$({ find "$wallpapers" -maxdepth 1 -type f 2>/dev/null || true; } | wc -l)
    # The bitmap before goes once the desktop names the new one: two for a moment, never more.
    [ "$files" -le 2 ] || e2e_fail "the wallpaper folder holds $files files"
    for f in "$wallpapers"/*.bmp; do
        [ -e "$f" ] || continue
        name=$(basename "$f")
        case "$seen" in *" $name "*) ;; *) seen="$seen$name " ;; esac
    done
    if [ -z "$shown_red" ] && centre_is_red; then
        # The fitted Sunset on show: measure the red area of the same screenshot.
        box=$(root_pixels | awk '$3 > 200 && $4 < 60 && $5 < 60 { if (n++ == 0) { x0 = x1 = $1; y0 = y1 = $2 }
                 if ($1 < x0) x0 = $1; if ($1 > x1) x1 = $1; if ($2 < y0) y0 = $2; if ($2 > y1) y1 = $2 }
                 END { print x1 - x0 + 1, y1 - y0 + 1, x0, y0 }')
        read -r w h x0 y0 <<<"$box"
        if [ "$w" -ge 448 ] && [ "$w" -le 449 ] && [ "$h" -ge 598 ] && [ "$h" -le 599 ]; then
            shown_red="$box"
        else
            e2e_fail "Sunset shown as ${w}x${h} at $x0,$y0 instead of 449x599 centred"
        fi
        [ "$x0" -ge 175 ] && [ "$x0" -le 176 ] && [ "$y0" -le 1 ] || e2e_fail "Sunset not centred: at $x0,$y0"
    fi
    case "$seen" in *" SUNSET.bmp "*"SCAN.bmp "*|*" SCAN.bmp "*"SUNSET.bmp "*) [ -n "$shown_red" ] && break ;; esac
    sleep 0.2
done
[ -n "$shown_red" ] || e2e_fail "the root window never showed the fitted Sunset (seen:$seen)"
case "$seen" in *" SCAN.bmp "*) ;; *) e2e_fail "scan.tiff was never shown (seen:$seen)" ;; esac
case "$seen" in *PHOTO*|*SKIPPED*) e2e_fail "a file that is no picture here was shown (seen:$seen)" ;; esac

# The converted bitmap is 24-bit and fitted to the screen (480x640 -> 449x599).
until [ -e "$wallpapers/SUNSET.bmp" ] || [ $SECONDS -ge $((deadline + 10)) ]; do sleep 0.05; done
if [ -e "$wallpapers/SUNSET.bmp" ]; then
    cp "$wallpapers/SUNSET.bmp" "$E2E_ROOT/sunset.bmp" 2>/dev/null || true
    if [ -s "$E2E_ROOT/sunset.bmp" ]; then
        size=$(gm identify -format '%w %h' "$E2E_ROOT/sunset.bmp")
        [ "$size" = "449 599" ] || e2e_fail "SUNSET.bmp is $size"
        bits=$(od -An -tu2 -j28 -N2 "$E2E_ROOT/sunset.bmp" | tr -d ' ')
        [ "$bits" = "24" ] || e2e_fail "SUNSET.bmp has $bits bits per pixel"
    fi
fi

# The profile: settings as written, the backup of the desktop taken at start.
grep -qF '[HKEY_CURRENT_USER\Software\Murello\murello\Store]' "$profile" || e2e_fail "no Store section"
grep -qE '^"NeedStore"=dword:00000000' "$profile" || e2e_fail "no backup held"
grep -qE '^"Wallpaper"=' "$profile" || e2e_fail "no backed-up Wallpaper"
grep -qF "\"StartPath\"=\"$pics\"" "$profile" || e2e_fail "StartPath lost"
grep -q "no system tray" "$E2E_ROOT/murello.log" || e2e_fail "no word about the missing tray"
[ "$(grep -c 'no system tray' "$E2E_ROOT/murello.log")" -eq 1 ] || e2e_fail "the missing tray was reported twice"

# A second instance ends at once with status 0 and leaves the first alone.
start=$SECONDS
second=0
timeout 10 "$MURELLO" >"$E2E_ROOT/second.log" 2>&1 || second=$?
[ "$second" -eq 0 ] || e2e_fail "second instance: status $second"
[ $((SECONDS - start)) -le 3 ] || e2e_fail "second instance took $((SECONDS - start))s"
kill -0 "$MURELLO_PID" || e2e_fail "the first instance ended"

# SIGTERM: a clean end, no question, the backup kept for the next run.
kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end on SIGTERM" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM"
e2e_has_window Question && e2e_fail "SIGTERM asked the question"
grep -qE '^"NeedStore"=dword:00000000' "$profile" || e2e_fail "the backup was dropped on SIGTERM"
echo "PASS"
