#!/usr/bin/env bash
# kill -9 at random moments: during the start (the backup, the settings), while pictures convert and
# are applied, while a hand edit of the profile is taken up and written, while a second start runs,
# and right after the backup was reset with a picture of ours on show. After every kill:
# - the profile is a registry export (the program never had to set it aside) whose settings are all
#   of one edit, old or new, never a mix;
# - the backup names the user's own wallpaper (once reset with a picture of ours on show: its kept
#   copy, never a bitmap that the next picture deletes);
# - the desktop (GNOME's picture-uri through dconf) names the user's wallpaper or a whole bitmap, also
#   when the same bitmap was shown again (it then names the bitmap's second name, a link to it);
# - the next start shows a new picture.
# REL_KILLS kills (default 50; scripts/stress runs 1,000). REL_SEED makes a run repeatable.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/../linux/e2e/harness.sh"
. "$(dirname "$0")/lib.bash"

kills=${REL_KILLS:-$((REL_SLOW > 1 ? 15 : 50))}
RANDOM=${REL_SEED:-$$}
rel_setup
e2e_start_dbus
export XDG_CURRENT_DESKTOP=GNOME
schema=org.gnome.desktop.background
gsettings list-keys "$schema" >/dev/null 2>&1 || { echo "SKIP: no GNOME desktop schemas"; exit 0; }
wallpapers="$XDG_DATA_HOME/Murello/Wallpaper"
profile="$XDG_CONFIG_HOME/Murello/murello.reg"
mkdir -p "$HOME/one" "$HOME/two" "$HOME/own" "$(dirname "$profile")"
# Pictures that take a while to convert, so that kills land inside conversions too.
for i in 1 2 3; do
    gm convert -size 1600x1200 plasma:fractal "$HOME/one/one$i.jpg"
    gm convert -size 1200x900 plasma:fractal "$HOME/two/two$i.tif"
done
gm convert -size 64x48 xc:orange "$HOME/own/mine.jpg"
own="$HOME/own/mine.jpg"
gsettings set "$schema" picture-uri "file://$own"
gsettings set "$schema" picture-options zoom

# The edits the test makes, each a whole set of settings: folder and seconds go together.
edit_profile() {
    local folder=$1 seconds=$2 store
    store=$(sed -n '/^\[.*\\Store\]$/,$p' "$profile" 2>/dev/null || true)
    {
        printf 'Windows Registry Editor Version 5.00\n\n'
        printf '[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\n'
        printf '"StartPath"="%s"\n"Minute"=dword:00000000\n"Hour"=dword:00000000\n' "$folder"
        printf '"Seconds"=dword:%08x\n"Layout"=dword:00000002\n' "$seconds"
        [ -n "$store" ] && printf '\n%s\n' "$store"
    } >"$profile.edit"
    mv "$profile.edit" "$profile"
}
value_of() { sed -n "s/^\"$1\"=//p" "$profile" | head -n1; }
shown_path() {
    local uri
    uri=$(gsettings get "$schema" picture-uri) || uri=$(gsettings get "$schema" picture-uri) ||
        e2e_fail "gsettings cannot read the desktop"
    uri=${uri//\'/}
    printf '%s' "${uri#file://}"
}
# The picture on show and its file's inode: a start shows the folder's first picture again, under the
# same name, as a new file.
shown_id() { local p; p=$(shown_path); printf '%s %s' "$p" "$(stat -L -c %i "$p" 2>/dev/null)"; }
shown_changed() { [ "$(shown_id)" != "$before" ]; }
# A whole 24-bit BMP: its header's size is the file's size.
whole_bitmap() {
    local size declared
    size=$(stat -L -c %s "$1") || return 1
    declared=$(od -An -tu4 -j2 -N4 "$1" | tr -d ' ')
    [ "$(head -c2 "$1")" = "BM" ] && [ "$size" -eq "$declared" ]
}

check_after_kill() {
    local n=$1 what=$2 folder seconds stored shown
    [ -z "$(find "$XDG_CONFIG_HOME/Murello" -name '*.bad')" ] || e2e_fail "kill $n ($what): the profile was set aside"
    grep -qx 'Windows Registry Editor Version 5.00' "$profile" || e2e_fail "kill $n ($what): no header"
    folder=$(value_of StartPath)
    seconds=$(value_of Seconds)
    case "$folder $seconds" in
    "\"$HOME/one\" dword:00000001" | "\"$HOME/two\" dword:00000002") ;;
    *) e2e_fail "kill $n ($what): settings of two edits mixed: $folder $seconds" ;;
    esac
    stored=$(sed -n '/\\Store\]$/,$p' "$profile" | sed -n 's/^"Wallpaper"="\(.*\)"$/\1/p')
    # A bitmap of ours on show when the backup was taken is kept aside (Kept/), out of the next
    # picture's way; the bitmaps in the folder itself come and go.
    case "$stored" in
    "$wallpapers"/Kept/*) [ -e "$stored" ] || e2e_fail "kill $n ($what): the backup names the missing $stored" ;;
    "$wallpapers"/*) e2e_fail "kill $n ($what): the backup names our own bitmap $stored" ;;
    esac
    if [ "$reset" -eq 0 ] && [ -n "$stored" ] && [ "$stored" != "$own" ]; then
        e2e_fail "kill $n ($what): the backup lost the user's wallpaper: $stored"
    fi
    shown=$(shown_path)
    if [ -z "$shown" ]; then
        e2e_fail "kill $n ($what): the desktop names no picture"
    elif [ "$shown" != "$own" ]; then
        case "$shown" in "$wallpapers"/*) ;; *) e2e_fail "kill $n ($what): the desktop shows $shown" ;; esac
        whole_bitmap "$shown" || e2e_fail "kill $n ($what): the desktop names $shown, not a whole bitmap"
        case "$shown" in "$wallpapers"/.again/*) second_name=$((second_name + 1)) ;; esac
    fi
}

edit_profile "$HOME/one" 1
reset=0
second_name=0
moments=(start convert edit second reset)
declare -A kinds=()
for ((n = 1; n <= kills; n++)); do
    before=$(shown_id)
    what=${moments[RANDOM % ${#moments[@]}]}
    e2e_start_murello
    case "$what" in
    start) sleep "0.$((RANDOM % 60))" ;;
    convert)
        # A new picture shown: the next conversion is under way a moment later.
        e2e_wait_for "a picture after kill $((n - 1))" $((20 * REL_SLOW)) shown_changed
        sleep "0.$((RANDOM % 100))"
        ;;
    edit)
        sleep "0.$((RANDOM % 100))"
        if [ "$(value_of Seconds)" = dword:00000001 ]; then edit_profile "$HOME/two" 2; else edit_profile "$HOME/one" 1; fi
        sleep "0.$((300 + RANDOM % 300))"
        ;;
    second)
        sleep "0.$((RANDOM % 50))"
        "$MURELLO" >/dev/null 2>&1 &
        second=$!
        e2e_track "$second"
        sleep "0.$((RANDOM % 50))"
        # Killed too: it may have become the instance (the first one killed before it looked).
        kill -9 "$second" 2>/dev/null || true
        wait "$second" 2>/dev/null || true
        ;;
    reset)
        # The backup reset while a picture of ours is on show: the next start backs up again.
        if [ "$(shown_path)" != "$own" ]; then
            sed -i '/\\Store\]$/,$d' "$profile"
            reset=1
        fi
        sleep "0.$((RANDOM % 80))"
        ;;
    esac
    kill -9 "$MURELLO_PID" 2>/dev/null || true
    wait "$MURELLO_PID" 2>/dev/null || true
    check_after_kill "$n" "$what"
    kinds[$what]=$((${kinds[$what]:-0} + 1))
done

# The next start after the last kill shows a new picture.
before=$(shown_id)
e2e_start_murello
e2e_wait_for "a picture after the last kill" $((20 * REL_SLOW)) shown_changed
rel_row_ends "the start after $kills kills"
printf 'kills survived: %d (' "$kills"
for k in "${!kinds[@]}"; do printf '%s %d ' "$k" "${kinds[$k]}"; done
echo ")"
echo "the desktop named a bitmap by its second name (shown again) after $second_name kills"
echo "PASS"
