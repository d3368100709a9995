// The whole screen as a PNG: gnome-shell answers only a caller that owns the screenshot tool's name.
const {Gio, GLib} = imports.gi;

const bus = Gio.DBus.session;
bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'RequestName',
    new GLib.Variant('(su)', ['org.gnome.Screenshot', 4]), null, Gio.DBusCallFlags.NONE, -1, null);
const [ok] = bus.call_sync('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot',
    'org.gnome.Shell.Screenshot', 'Screenshot', new GLib.Variant('(bbs)', [false, false, ARGV[0]]),
    null, Gio.DBusCallFlags.NONE, 10000, null).deep_unpack();
if (!ok)
    imports.system.exit(1);
