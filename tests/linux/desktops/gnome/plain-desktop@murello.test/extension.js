// gnome-shell starts in the overview, which hides the desktop: leave it once the start is complete.
const Main = imports.ui.main;

function init() {}

function enable() {
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
    else
        Main.overview.hide();
}

function disable() {}
