// A stand-in session manager on the session bus: cinnamon-settings-daemon paints only once the session
// runs, and its daemons register as clients.
const {Gio, GLib} = imports.gi;

const xml = `<node>
  <interface name="org.gnome.SessionManager">
    <method name="IsSessionRunning"><arg type="b" direction="out"/></method>
    <method name="RegisterClient">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="Setenv"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
    <signal name="SessionRunning"/>
  </interface>
</node>`;

let clients = 0;
const manager = Gio.DBusExportedObject.wrapJSObject(xml, {
    IsSessionRunning() { return true; },
    RegisterClient(appId) {
        print(`registered ${appId}`);
        return `/org/gnome/SessionManager/Client${++clients}`;
    },
    Setenv() {},
});
manager.export(Gio.DBus.session, '/org/gnome/SessionManager');
Gio.DBus.session.own_name('org.gnome.SessionManager', Gio.BusNameOwnerFlags.NONE, null, null);
new GLib.MainLoop(null, false).run();
