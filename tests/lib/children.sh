# The processes a test starts, ended by PID only while they are still its own. PIDs wrap round on a busy
# machine, and the PID of a process that has ended (and been reaped by the shell) is soon another
# program's: a late kill would end that program, and "is it still there?" would take it for ours.
# shellcheck shell=bash

declare -gA CHILD_PARENT=()

# child_track PID: a process this shell has just started in the background.
child_track() { CHILD_PARENT[$1]=$BASHPID; }

# child_running PID: the process is there and, when tracked, still the child of the shell that started
# it. One that has ended counts until the shell has taken its status (its PID is not given away before),
# so that a status asked for afterwards is there.
child_running() {
    local stat fields parent=${CHILD_PARENT[$1]:-}
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    read -ra fields <<<"${stat##*) }"
    [ -z "$parent" ] || [ "${fields[1]}" = "$parent" ]
}

# child_signal SIGNAL PID: sent only while child_running says it is ours.
child_signal() {
    if child_running "$2"; then kill -"$1" "$2" 2>/dev/null || true; fi
}
