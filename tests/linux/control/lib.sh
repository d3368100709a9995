# What the control's end-to-end scripts share, on top of the e2e harness (which it brings along).
# shellcheck shell=bash

. "$(dirname "${BASH_SOURCE[0]}")/../e2e/harness.sh"

# Whether a name has an owner on the session bus.
control_bus_has() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# A value of the running program's status ("picture", "paused", ...), as --status prints it.
control_status_of() { timeout 10 "$MURELLO" --status 2>/dev/null | sed -n "s/^$1: //p"; }
control_status_is() { [ "$(control_status_of "$1")" = "$2" ]; }

# The tray item's exported menu (after e2e_find_sni_item): its layout, an item's id by its label, a
# click on it, and whether a check item is checked.
control_menu() {
    CONTROL_MENU=$(e2e_sni_property Menu | grep -oE "objectpath '[^']+'" | cut -d"'" -f2)
    [ -n "$CONTROL_MENU" ] || e2e_fail "the item exports no menu"
}
control_menu_layout() {
    gdbus call --session --dest "$SNI_SERVICE" --object-path "$CONTROL_MENU" \
        --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'
}
control_menu_id() { control_menu_layout | grep -oE "\(([0-9]+), \{[^}]*'label': <'$1'>" | grep -oE '^\([0-9]+' | tr -d '('; }
control_menu_click() {
    local id
    id=$(control_menu_id "$1")
    [ -n "$id" ] || e2e_fail "no menu item '$1' in: $(control_menu_layout)"
    gdbus call --session --dest "$SNI_SERVICE" --object-path "$CONTROL_MENU" \
        --method com.canonical.dbusmenu.Event "$id" clicked '<"">' 0 >/dev/null
}
control_menu_checked() {
    control_menu_layout | grep -oE "\($(control_menu_id "$1"), \{[^}]*\}" | grep -q "'toggle-state': <1>"
}
