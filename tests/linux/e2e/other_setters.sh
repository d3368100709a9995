#!/usr/bin/env bash
# Beside the usual root-window setters (feh, hsetroot, xwallpaper, nitrogen) on one X server, in turns
# before, between and after the program's pictures, its restart, SIGTERM, Exit with No and Exit with Yes:
# every setter ends with status 0 (each ends the pixmap that _XROOTPMAP_ID names, so a name left on a
# dead pixmap would fail it), and the root shows what was set last.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

for tool in feh hsetroot xwallpaper nitrogen; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is not installed"
done
e2e_session 320x240x24
e2e_start_trayer
mkdir -p "$HOME/pics" "$HOME/theirs"
gm convert -size 64x48 xc:'#000080' "$HOME/pics/navy.gif"
gm convert -size 64x48 xc:'#008080' "$HOME/pics/teal.gif"
for c in red blue lime yellow; do gm convert -size 320x240 "xc:$c" "$HOME/theirs/$c.png"; done
e2e_write_profile "\"StartPath\"=\"$HOME/pics\"" '"Minute"=dword:0000000a'

centre() { xwd -root -silent | gm convert -depth 8 -crop 1x1+160+120 xwd:- txt:- | grep -oE '#[0-9A-F]{6}' | head -n1; }
centre_is() { [ "$(centre)" = "$1" ]; }
# Both names agree on one pixmap, or both are gone.
names_agree() {
    local a e
    a=$(xprop -root _XROOTPMAP_ID | grep -oE '0x[0-9a-f]+' || true)
    e=$(xprop -root ESETROOT_PMAP_ID | grep -oE '0x[0-9a-f]+' || true)
    [ "$a" = "$e" ] || e2e_fail "_XROOTPMAP_ID '$a' but ESETROOT_PMAP_ID '$e' ($1)"
}

declare -A colour=([red]='#FF0000' [blue]='#0000FF' [lime]='#00FF00' [yellow]='#FFFF00')
setter() {
    local tool=$1 picture=$2 rc=0 file="$HOME/theirs/$2.png"
    case "$tool" in
        feh) feh --no-fehbg --bg-fill "$file" >"$E2E_ROOT/setter.log" 2>&1 || rc=$? ;;
        hsetroot) hsetroot -fill "$file" >"$E2E_ROOT/setter.log" 2>&1 || rc=$? ;;
        xwallpaper) xwallpaper --zoom "$file" >"$E2E_ROOT/setter.log" 2>&1 || rc=$? ;;
        nitrogen) nitrogen --set-zoom-fill "$file" >"$E2E_ROOT/setter.log" 2>&1 || rc=$? ;;
    esac
    [ "$rc" -eq 0 ] || e2e_fail "$tool ended with status $rc ($3): $(cat "$E2E_ROOT/setter.log")"
    centre_is "${colour[$picture]}" || e2e_fail "$tool did not show $picture ($3): the centre is $(centre)"
    names_agree "$tool, $3"
}

ours() { [[ "$(centre)" =~ ^#00(0080|8080)$ ]]; }
# The program's next picture: one of its own, not the one it showed before.
SHOWN=
our_new_picture() { ours && [ "$(centre)" != "$SHOWN" ]; }
next_picture() {
    "$MURELLO" --next >/dev/null 2>&1 || e2e_fail "--next failed ($1)"
    e2e_wait_for "the next picture ($1)" 10 our_new_picture
    SHOWN=$(centre)
    names_agree "the program's picture, $1"
}
start() {
    e2e_start_murello
    e2e_wait_for "the icon ($1)" 15 e2e_icon_docked
    e2e_wait_for "the first picture ($1)" 15 ours
    SHOWN=$(centre)
    names_agree "the first picture, $1"
}
ended() {
    e2e_wait_for "the end ($1)" 10 e2e_exited "$MURELLO_PID"
    local rc
    rc=$(e2e_status_of "$MURELLO_PID")
    [ "$rc" -eq 0 ] || e2e_fail "status $rc ($1)"
}
menu_up() { [ "$(e2e_our_windows)" -ge 2 ]; }
exit_answering() {
    e2e_click "$(e2e_trayer_icon)" 3
    e2e_wait_for "the tray menu ($2)" 10 menu_up
    xdotool key Up Return
    e2e_wait_for "the question ($2)" 10 e2e_has_window Question
    xdotool windowfocus --sync "$(e2e_window_named Question)" 2>/dev/null || true
    xdotool key "$1"
    ended "$2"
}

# Each setter once between two of the program's pictures, and again after each of its ends.
setter hsetroot red "before the first start"
start "first start"
setter feh blue "after the first picture"
next_picture "after feh"
setter hsetroot lime "after the second picture"
next_picture "after hsetroot"
setter xwallpaper yellow "after the third picture"
next_picture "after xwallpaper"
setter nitrogen blue "after the fourth picture"
next_picture "after nitrogen"
kill -TERM "$MURELLO_PID"
ended "SIGTERM"
centre_is "$SHOWN" || e2e_fail "SIGTERM changed the root: $(centre)"
setter feh lime "after SIGTERM"

start "restart"
setter feh yellow "after the restart's picture"
next_picture "after feh again"
exit_answering Escape "Exit, No"
centre_is "$SHOWN" || e2e_fail "Exit with No changed the root: $(centre)"
setter feh lime "after Exit with No"

start "third start"
setter xwallpaper blue "after the third start's picture"
next_picture "after xwallpaper again"
# Yes: the picture of before the first start comes back, as a picture that the next setter replaces.
exit_answering Return "Exit, Yes"
centre_is "${colour[red]}" || e2e_fail "Exit with Yes did not give back the first picture: $(centre)"
names_agree "the restored picture"
setter feh yellow "after Exit with Yes"
setter xwallpaper blue "after feh"
setter nitrogen lime "after xwallpaper"
setter hsetroot red "after nitrogen"
echo "PASS"
