#!/usr/bin/env bash
# Bad input, one row at a time against the real program, each with its documented result (the rows are
# listed in docs/RELIABILITY.md). Every row ends with SIGTERM, which must end the program within 2 s with
# status 0. Rows run without a display (the program converts into the wallpaper folder all the same),
# except the hanging desktop back end, which needs the X11 root to fall back to.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/../linux/e2e/harness.sh"
. "$(dirname "$0")/lib.bash"

rel_setup
wallpapers="$XDG_DATA_HOME/Murello/Wallpaper"
pics="$HOME/pics"
mkdir -p "$pics"
picture() { gm convert -size 40x30 "xc:$1" "$2"; }

# The walk: special files named like pictures, odd names and a link loop. Every real picture is shown
# in turn (so the walk passed every entry), nothing hangs, nothing else turns up.
picture red "$pics/a.gif"
picture green "$pics/b.gif"
picture blue "$pics/-dash.gif"
picture cyan "$pics/new"$'\n'"line.gif"
picture gray "$pics/quote\"d'.gif"
picture navy "$pics/back\\slash.gif"
picture white "$pics/"$'\xff\xfe'"latin1.gif"
mkfifo "$pics/fifo.jpg"
ln -s /dev/zero "$pics/zero.jpg"
ln -s /dev/urandom "$pics/random.tif"
ln -s /dev/null "$pics/null.bmp"
ln -s . "$pics/loop"
ln -s "$pics/missing.gif" "$pics/dangling.gif"
mkdir -p "$pics/sub"
ln -s .. "$pics/sub/up"
rel_profile "$pics" '"IncludeSubflders"=dword:00000001'
e2e_start_murello
expected=(A.bmp B.bmp -DASH.bmp "NEW"$'\n'"LINE.bmp" "QUOTE\"D'.bmp" "BACK\\SLASH.bmp" $'\xff\xfe'"LATIN1.bmp")
declare -A seen=()
deadline=$((SECONDS + 40))
while [ $SECONDS -lt $deadline ] && [ ${#seen[@]} -lt ${#expected[@]} ]; do
    for f in "$wallpapers"/*.bmp; do
        [ -e "$f" ] && seen["$(basename "$f")"]=1
    done
    kill -0 "$MURELLO_PID" 2>/dev/null || e2e_fail "the program ended during the walk"
    sleep 0.05
done
for name in "${expected[@]}"; do
    [ -n "${seen[$name]:-}" ] || e2e_fail "never shown: $(printf %q "$name") (seen: $(printf '%q ' "${!seen[@]}"))"
done
[ ${#seen[@]} -eq ${#expected[@]} ] || e2e_fail "shown besides the pictures: $(printf '%q ' "${!seen[@]}")"
rel_row_ends "special files, odd names and link loops"

# The picture folder: a file, the root of the file system (with subfolders: /proc, /sys and /dev
# are walked too), a path of 5,000 characters. The program starts, idles or rotates, and keeps the
# folder as given.
long="$HOME/$(printf 'x%.0s' $(seq 4990))"
for folder in "$pics/a.gif" / "$long"; do
    rel_profile "$folder" '"IncludeSubflders"=dword:00000001'
    e2e_start_murello
    sleep 2
    kill -0 "$MURELLO_PID" 2>/dev/null || e2e_fail "the program ended on the folder ${folder:0:40}"
    rel_row_ends "the picture folder ${folder:0:40}"
    grep -qF "\"StartPath\"=\"$(rel_reg_text "$folder")\"" "$XDG_CONFIG_HOME/Murello/murello.reg" ||
        e2e_fail "the folder ${folder:0:40} was not kept"
done

# The profile: binary garbage is kept aside and the defaults apply; foreign types and out-of-range
# values count as no value, and the values of foreign types are kept as they were.
profile="$XDG_CONFIG_HOME/Murello/murello.reg"
head -c 65536 /dev/urandom >"$profile"
cp "$profile" "$E2E_ROOT/garbage"
e2e_start_murello
e2e_wait_for "the garbage kept aside" 30 test -e "$profile.bad"
cmp -s "$profile.bad" "$E2E_ROOT/garbage" || e2e_fail "the garbage was not kept aside as it was"
sleep 1
rel_row_ends "a profile of binary garbage"
rm -f "$profile.bad"

rel_profile "$pics" '"Layout"=hex(7):41,00,00,00' '"Hour"=hex:ff,ff' '"IncludeSubflders"=dword:00000000' \
    '"Minute"=dword:7fffffff'
rm -f "$wallpapers"/*.bmp
e2e_start_murello
e2e_wait_for "a picture with foreign types and huge values" 30 rel_any_bitmap
grep -qF '"Layout"=hex(7):41,00,00,00' "$profile" || e2e_fail "a value of a foreign type was lost"
rel_row_ends "foreign types and out-of-range values"

# A profile of 50 MB (a valid export, one huge text value among the settings): the start takes it, and
# SIGTERM while it is being read still ends the program within 2 s.
rel_profile "$pics"
{
    printf '"Junk"="'
    head -c 37500000 /dev/zero | base64 -w0 | head -c 50000000
    printf '"\n'
} >>"$profile"
rm -f "$wallpapers"/*.bmp
e2e_start_murello
# As soon as it catches the signal: it is reading the profile then.
rel_row_ends "SIGTERM while a 50 MB profile is read"
# The whole start only in plain builds: under the sanitizers it takes minutes.
if [ "$REL_SLOW" -eq 1 ]; then
    started=$SECONDS
    e2e_start_murello
    e2e_wait_for "a picture after a 50 MB profile" 60 rel_any_bitmap
    echo "the first picture $((SECONDS - started)) s after the start with a 50 MB profile"
    rel_row_ends "a 50 MB profile"
fi
rm -f "$profile"

# The data folder: missing (a file where it would be made), read-only, full. The program runs on, says
# so once, and does not spin. With a display, so that a bitmap fitted to its screen (320x240, 230 KB)
# cannot fit a full disk.
e2e_start_xvfb 320x240x24
rel_profile "$pics" '"IncludeSubflders"=dword:00000000' '"Layout"=dword:00000002'
real_data=$XDG_DATA_HOME
export XDG_DATA_HOME="$E2E_ROOT/data-is-a-file"
: >"$XDG_DATA_HOME"
e2e_start_murello
rel_said_once "cannot take the next picture" "a data folder that cannot be made"
rel_no_spin "a data folder that cannot be made"
rel_row_ends "a data folder that cannot be made"
if rel_can_mount; then
    for options in ro size=16k; do
        export XDG_DATA_HOME="$E2E_ROOT/data-$options"
        mkdir -p "$XDG_DATA_HOME/Murello/Wallpaper"
        mount -t tmpfs -o "$options" tmpfs "$XDG_DATA_HOME/Murello/Wallpaper"
        REL_MOUNTS+=("$XDG_DATA_HOME/Murello/Wallpaper")
        e2e_start_murello
        rel_said_once "cannot take the next picture" "a data folder mounted $options"
        rel_no_spin "a data folder mounted $options"
        rel_row_ends "a data folder mounted $options"
    done
else
    echo "SKIP: no tmpfs can be mounted here: the read-only and full data folder rows"
fi
export XDG_DATA_HOME=$real_data

# A desktop back end that hangs: a Plasma shell that owns its bus name and never answers. The KDE back
# end gives up after its time-out and the X11 root shows the picture; SIGTERM during the hang still
# ends the program within 2 s.
e2e_start_dbus
rel_start_hanging_service org.kde.plasmashell
rel_profile "$pics" '"IncludeSubflders"=dword:00000000'
XDG_CURRENT_DESKTOP=KDE e2e_start_murello
hanging_called() { grep -q '^call' "$E2E_ROOT/hanging.log"; }
e2e_wait_for "the program's call to the hanging back end" 30 hanging_called
rel_row_ends "SIGTERM while the desktop back end hangs"
root_before=$(xprop -root _XROOTPMAP_ID)
root_changed() { [ "$(xprop -root _XROOTPMAP_ID)" != "$root_before" ]; }
XDG_CURRENT_DESKTOP=KDE e2e_start_murello
e2e_wait_for "the word about the hanging back end" 30 grep -q 'using x11' "$E2E_ROOT/murello.log"
e2e_wait_for "the X11 root after the hanging back end" 10 root_changed
rel_row_ends "a desktop back end that hangs"
echo "PASS"
