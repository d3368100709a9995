# Waiting for a positive sign, shared by the end-to-end harnesses (Linux and Wine) and the packaging
# tests. A loaded machine stretches every step: a test waits for what it needs, with a generous bound,
# never sleeps and then looks.
# shellcheck shell=bash disable=SC2034

# wait_until SECONDS CMD...: retries CMD (its output dropped) until it succeeds, every WAIT_POLL
# seconds (default 0.1); fails once SECONDS have passed without.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep "${WAIT_POLL:-0.1}"
    done
}

# Whether what CMD prints stays the same for SECONDS or more; its output in STEADY_VALUE. Waited for
# (wait_until) it checks that nothing changes, without a sleep that a late change under load would
# outlast: such a change only delays the stretch, while one change after another never lets it come.
steady_for() { # SECONDS CMD...
    local seconds=$1 first now end
    shift
    first=$("$@") || return 1
    end=$((SECONDS + seconds + 1))
    while [ $SECONDS -lt $end ]; do
        now=$("$@") || return 1
        [ "$now" = "$first" ] || return 1
        sleep 0.2
    done
    STEADY_VALUE=$first
}
