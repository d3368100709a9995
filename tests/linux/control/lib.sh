# What the control's end-to-end scripts share, on top of the e2e harness. Source it after harness.sh.
# shellcheck shell=bash

# Whether a name has an owner on the session bus.
control_bus_has() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
