# The program while it waits (bench/idle): wake-ups, memory and CPU with and without a tray, while
# pictures change, and over a tree without pictures.
# shellcheck shell=bash

section_idle() {
    local seconds=${IDLE_SECONDS:-30}
    [ "$BENCH_QUICK" = 1 ] && seconds=1
    echo "## The program while it waits (${seconds} s a case; \"changes\": ${IDLE_CHANGES_SECONDS:-$seconds} s)"
    echo
    local floor=$BENCH_BIN/bench/qt_floor
    [ -x "$floor" ] || floor=""
    IDLE_QT_FLOOR=$floor nice "$BENCH_ROOT/bench/idle" "$(bench_program)" "$seconds"
}

bench_program() { echo "$BENCH_BIN/platform/linux/qt/murello"; }
