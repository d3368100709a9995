#!/usr/bin/env bash
# Ending: "Exit" asks "Want you restore the old wallpaper?". Yes puts the backed-up desktop values
# back (with the style's own type), repaints the user's own picture and marks the backup as needed
# again; the next start takes a fresh backup; No leaves the program's picture on show and keeps the
# backup for a later run; logoff ends the program without asking and keeps the backup.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop

# The user's own wallpaper: a plain picture of a colour of its own, centred, style as text.
own="$W_C/users/Public/own.bmp"
mkdir -p "$(dirname "$own")"
gm convert -size 1024x768 'xc:rgb(90,20,120)' "BMP3:$own"
own_win='C:\users\Public\own.bmp'
w_driver reg-set "$W_DESKTOP" Wallpaper REG_SZ "$own_win"
w_driver reg-set "$W_DESKTOP" WallpaperStyle REG_SZ 0
w_driver reg-set "$W_DESKTOP" TileWallpaper REG_SZ 0
w_quad "$W_ROOT/pics/quad.bmp"
w_settings "StartPath=REG_SZ:$(w_winpath "$W_ROOT/pics")" Hour=REG_DWORD:0 Minute=REG_DWORD:0 \
    Seconds=REG_DWORD:1 Layout=REG_DWORD:2
shot="$W_ROOT/shot.png"
shows_own() { w_shot "$shot" && w_near "$(w_pixel "$shot" 300 300)" "90 20 120" 4; }
shows_quad() { w_shot "$shot" && w_quad_at "$shot" 0 0 512 384; }

# 1. Run, answer Yes.
w_run_program
w_driver watch-wallpaper 60 QUAD.bmp >/dev/null || w_fail "the picture never became the wallpaper"
w_wait_for "the picture on the desktop" 60 shows_quad
w_command "$W_ID_EXIT"
w_answer_exit 6
w_wait_for "the program to end after Yes" 60 w_exited "$PROGRAM_PID"
rc=$(w_status_of "$PROGRAM_PID")
[ "$rc" -eq 0 ] || w_fail "status $rc after Exit"
w_expect_reg "$W_DESKTOP" Wallpaper "REG_SZ $own_win"
w_expect_reg "$W_DESKTOP" WallpaperStyle 'REG_SZ 0'
w_expect_reg "$W_DESKTOP" TileWallpaper 'REG_SZ 0'
w_expect_reg "$W_STORE" NeedStore 'REG_DWORD 1'
w_wait_for "the user's own picture back on the desktop" 60 shows_own
w_driver find "$W_FRAME" && w_fail "the frame outlived Exit"

# 2. Run again: a fresh backup (the flag was 1); answer No.
w_run_program
w_driver reg-wait "$W_STORE" NeedStore 'REG_DWORD 0' 60 || w_fail "no fresh backup after a restore"
w_expect_reg "$W_STORE" Wallpaper "REG_SZ $own_win"
w_driver watch-wallpaper 60 QUAD.bmp >/dev/null || w_fail "the picture never became the wallpaper"
w_wait_for "the picture on the desktop" 60 shows_quad
w_command "$W_ID_EXIT"
w_answer_exit 7
w_wait_for "the program to end after No" 60 w_exited "$PROGRAM_PID"
on_show=$(w_reg "$W_DESKTOP" Wallpaper)
grep -qi 'QUAD\.bmp$' <<<"$on_show" || w_fail "No did not leave the picture: Wallpaper is \"$on_show\""
w_expect_reg "$W_STORE" NeedStore 'REG_DWORD 0'
shows_quad || w_fail "No did not leave the picture on the desktop"

# 3. Run again: the held backup stays (the user's own wallpaper, not the program's picture); logoff
# ends it without the question and keeps the backup.
w_run_program
w_driver watch-wallpaper 60 QUAD.bmp >/dev/null || w_fail "the picture never became the wallpaper"
w_expect_reg "$W_STORE" Wallpaper "REG_SZ $own_win"
w_driver send "$W_FRAME" 0x0011 0 0 >/dev/null || w_fail "WM_QUERYENDSESSION went unanswered"
w_driver send "$W_FRAME" 0x0016 1 0 >/dev/null || true # WM_ENDSESSION: the program may end inside it
w_wait_for "the end at logoff" 60 w_exited "$PROGRAM_PID"
w_driver dialog Question 1 2>/dev/null && w_fail "logoff asked the exit question"
w_expect_reg "$W_STORE" NeedStore 'REG_DWORD 0'
w_expect_reg "$W_STORE" Wallpaper "REG_SZ $own_win"
echo PASS
