#!/usr/bin/env bash
# The command line and the bus interface against the real program under Xvfb on a private session bus:
# the exit statuses with no program, Next (also while paused), Pause/Resume (no timed change while
# paused, kept over a restart), --status, the PictureChanged signal, PropertiesChanged naming only what
# changed, the introspection's argument names and annotation, no answer in 2 s (status 3), Next
# on an empty folder, and a bus name held by another program (the program runs on; the command line
# says so).
set -euo pipefail
MURELLO=$1
SQUATTER=$2
. "$(dirname "$0")/lib.sh"

e2e_session 320x240x24

# Runs the command line; its status in RC, its output in $E2E_ROOT/out and err.
cli() {
    RC=0
    timeout 20 "$MURELLO" "$@" >"$E2E_ROOT/out" 2>"$E2E_ROOT/err" || RC=$?
}
expect_rc() {
    local want=$1
    shift
    cli "$@"
    [ "$RC" -eq "$want" ] || e2e_fail "murello $*: status $RC, not $want (out: $(cat "$E2E_ROOT/out"), err: $(cat "$E2E_ROOT/err"))"
}
status_of() { cli --status && sed -n "s/^$1: //p" "$E2E_ROOT/out"; }
picture_is_not() { [ "$RC" -eq 0 ] && p=$(status_of picture) && [ -n "$p" ] && [ "$p" != "$1" ]; }
has_picture() { p=$(status_of picture) && [ -n "$p" ]; }

# No program: a clear message and 1; wrong arguments: usage and 2; help and version need nothing.
expect_rc 1 --status
grep -q "Murello is not running" "$E2E_ROOT/err" || e2e_fail "no word that nothing runs: $(cat "$E2E_ROOT/err")"
[ ! -s "$E2E_ROOT/out" ] || e2e_fail "output without a program"
for args in "--bogus" "--pause --resume" "--next extra" "-n"; do
    # shellcheck disable=SC2086
    expect_rc 2 $args
    grep -q "^Usage: murello" "$E2E_ROOT/err" || e2e_fail "no usage for '$args'"
done
# The command line is a bus call and no more: it loads none of the toolkit (but in the sanitizer
# builds, whose launcher loads the program at its start on purpose).
if ! readelf -d "$MURELLO" | grep -q 'NEEDED.*libmurello-program'; then
    ! ldd "$MURELLO" | grep -q libQt6 || e2e_fail "the command line links the toolkit: $(ldd "$MURELLO" | grep libQt6)"
fi
expect_rc 0 --help
grep -q -- "--status" "$E2E_ROOT/out" || e2e_fail "help: $(cat "$E2E_ROOT/out")"
expect_rc 0 --version
grep -q "^Murello 1.400$" "$E2E_ROOT/out" || e2e_fail "version: $(cat "$E2E_ROOT/out")"

pics="$HOME/Pictures"
mkdir -p "$pics"
for c in red green blue yellow; do gm convert -size 64x48 "xc:$c" "$pics/$c.gif"; done
e2e_write_profile "\"StartPath\"=\"$pics\"" '"Minute"=dword:00000000' '"Hour"=dword:00000000' \
    '"Seconds"=dword:00000001' '"Layout"=dword:00000000'
profile="$XDG_CONFIG_HOME/Murello/murello.reg"
e2e_start_murello
e2e_wait_for "the program on the bus" 15 control_bus_has org.murello.Murello
e2e_wait_for "a first picture" 15 has_picture

# What the interface says of itself: Next's answer by name; SecondsToNext counts down unannounced.
xml=$(gdbus introspect --session --dest org.murello.Murello --object-path /org/murello/Murello --xml)
grep -qE '<method name="Next"><arg [^>]*name="shown"' <<<"$xml" || e2e_fail "Next's answer unnamed: $xml"
grep -A1 'name="SecondsToNext"' <<<"$xml" |
    grep -q 'EmitsChangedSignal" value="false"' || e2e_fail "SecondsToNext's annotation: $xml"

# The signals, watched from here on.
gdbus monitor --session --dest org.murello.Murello >"$E2E_ROOT/monitor" 2>&1 &
e2e_track $!
e2e_wait_for "the signals watched" 10 grep -q "is owned by" "$E2E_ROOT/monitor"

# Paused: no more timed changes; a second --pause is no error.
expect_rc 0 --pause
expect_rc 0 --pause
[ "$(status_of paused)" = yes ] || e2e_fail "not paused: $(cat "$E2E_ROOT/out")"
# Three seconds (three intervals) on one picture; a change that was under way when the pause came may
# land first.
e2e_wait_for "no change while paused" 20 steady_for 3 status_of picture
paused_on=$STEADY_VALUE
grep -qE '^"Paused"=dword:00000001' "$profile" || e2e_fail "the pause is not kept in the profile"
grep -qF '[HKEY_CURRENT_USER\Software\Murello\murello\Options]' "$profile" || e2e_fail "no Options section"
# The pause announced without the properties that did not change (a picture that landed meanwhile may
# come with it).
e2e_wait_for "the pause announced" 10 grep -q "PropertiesChanged.*'Paused': <true>" "$E2E_ROOT/monitor"
announced=$(grep "PropertiesChanged.*'Paused': <true>" "$E2E_ROOT/monitor")
! grep -o "'[A-Za-z]*': <" <<<"$announced" | grep -qvE "^'(Paused|Picture)'" ||
    e2e_fail "the pause announced with more: $announced"

# Next works while paused, and the signal tells of it.
expect_rc 0 --next
e2e_wait_for "Next to change the picture while paused" 10 picture_is_not "$paused_on"
[ "$(status_of paused)" = yes ] || e2e_fail "Next ended the pause"
e2e_wait_for "the PictureChanged signal" 10 grep -q "org.murello.Murello1.PictureChanged" "$E2E_ROOT/monitor"
seconds=$(status_of "seconds to next change")
[ "$seconds" -le 1 ] || e2e_fail "seconds to next change: $seconds"

# Resumed: timed changes again.
expect_rc 0 --resume
[ "$(status_of paused)" = no ] || e2e_fail "still paused after --resume"
resumed_on=$(status_of picture)
e2e_wait_for "a timed change after --resume" 10 picture_is_not "$resumed_on"

# A program that does not answer: 3, within about the 2 seconds.
kill -STOP "$MURELLO_PID"
start=$SECONDS
expect_rc 3 --next
kill -CONT "$MURELLO_PID"
grep -q "did not answer within 2 seconds" "$E2E_ROOT/err" || e2e_fail "no word of the silence: $(cat "$E2E_ROOT/err")"
[ $((SECONDS - start)) -le 5 ] || e2e_fail "the wait for an answer took $((SECONDS - start))s"

# The pause survives a restart.
expect_rc 0 --pause
kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
expect_rc 1 --status
e2e_start_murello
e2e_wait_for "the program on the bus again" 15 control_bus_has org.murello.Murello
[ "$(status_of paused)" = yes ] || e2e_fail "the pause was lost over a restart"
expect_rc 0 --resume

# Next on an empty folder says so and succeeds.
kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
mkdir -p "$HOME/empty"
e2e_write_profile "\"StartPath\"=\"$HOME/empty\"" '"Minute"=dword:00000000' '"Seconds"=dword:00000001'
e2e_start_murello
e2e_wait_for "the program on the bus again" 15 control_bus_has org.murello.Murello
# Once the first walk over the empty folder has found nothing.
empty_found() { [ "$(control_status_of problem)" = "no pictures in $HOME/empty" ]; }
e2e_wait_for "the first walk over the empty folder" 30 empty_found
expect_rc 0 --next
grep -qF "no picture to show in $HOME/empty" "$E2E_ROOT/out" || e2e_fail "empty folder: $(cat "$E2E_ROOT/out")"
kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"

# The bus name held by another program: the program starts and runs on, saying so once; the command
# line tells it is not ours (1), or that nobody answers (3).
for mode in foreign silent; do
    "$SQUATTER" "$mode" >"$E2E_ROOT/squatter" 2>&1 &
    squatter=$!
    e2e_track "$squatter"
    e2e_wait_for "the other program to hold the name" 10 grep -q ready "$E2E_ROOT/squatter"
    e2e_start_murello
    e2e_wait_for "the word about the taken name" 15 grep -q "held by another program" "$E2E_ROOT/murello.log"
    sleep 1
    kill -0 "$MURELLO_PID" || e2e_fail "the program ended when the name was taken ($mode)"
    if [ "$mode" = foreign ]; then
        expect_rc 1 --status
        grep -q "not as Murello" "$E2E_ROOT/err" || e2e_fail "foreign owner: $(cat "$E2E_ROOT/err")"
    else
        expect_rc 3 --pause
    fi
    kill -TERM "$MURELLO_PID"
    e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
    rc=$(e2e_status_of "$MURELLO_PID")
    [ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM ($mode)"
    kill "$squatter"
    wait "$squatter" 2>/dev/null || true
done
echo "PASS"
