/*
 * Makes one blocking session bus call and turns GLib's errors into a Status, telling a service
 * that is not there from one that failed.
 */
#include "platform/linux/desktop/DBusCall.h"

namespace murello::linuxdesktop {

Status CallSessionBus(const DBusTarget& target, const char* method, GVariant* args, GVariantPtr& reply,
                      int timeoutMs) {
    // Sinking the floating reference here means args is released on every return, even when there
    // is no bus.
    GVariantPtr ownedArgs(args != nullptr ? g_variant_ref_sink(args) : nullptr);
    reply.reset();
    GErrorPtr error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) {
        return Status::Fail(BackEndError::NotAvailable, "no session bus: " + error.message());
    }
    // GLib's shared connection raises SIGTERM when the bus goes away; the wallpaper is not worth dying for.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    // No reply type is demanded, so the caller must check the reply's shape before unpacking it.
    reply.reset(g_dbus_connection_call_sync(bus.get(), target.name, target.path, target.interface, method,
                                            ownedArgs.get(), nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs,
                                            nullptr, error.out()));
    if (!reply) {
        // Only an unowned or unknown name counts as NotAvailable; a timeout, for instance, is
        // Failed.
        const bool absent = g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                            g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
        return Status::Fail(absent ? BackEndError::NotAvailable : BackEndError::Failed,
                            std::string(target.name) + " " + method + ": " + error.message());
    }
    return Status::Ok();
}

}  // namespace murello::linuxdesktop
