/*
 * Runs the KDE back end against a D-Bus service that takes Plasma's name on the session's bus and
 * keeps the scripts sent to it. The service lives on a thread with its own main context, while the
 * test thread drives the desktop and then compares the last script with the one the script
 * builders give. The list of scripts is shared by both threads and guarded by a mutex. A test
 * constructs the service before the desktop, so that the name is there when the back end first
 * calls.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Helpers.h"
#include "Session.h"
#include "platform/linux/desktop/KdeBackEnd.h"

namespace murello::linuxdesktop::test {
namespace {

// A stand-in for plasmashell on the private bus: records every script, answers read scripts with the
// desktops it holds.
class FakePlasmaShell {
  public:
    // Returns once Run has asked for the bus name, so a test's first call does not race the
    // service's start.
    explicit FakePlasmaShell(std::string readOutput) : output_(std::move(readOutput)) {
        thread_ = std::thread([this] { Run(); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return started_; });
    }
    ~FakePlasmaShell() {
        // The loop is stopped from this thread, then joined, because Run and its callback use the
        // members until the thread ends.
        g_main_loop_quit(loop_);
        thread_.join();
    }
    std::vector<std::string> Scripts() {
        // A copy is returned under the lock, since the service thread may append while the test
        // looks at the result.
        std::lock_guard lock(mutex_);
        return scripts_;
    }

  private:
    void Run() {
        GMainContext* context = g_main_context_new();
        // GDBus delivers an object's calls to the context that was the thread's default at
        // registration. Without this push they would go to the global context, which the loop
        // below does not run.
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        // A connection separate from GLib's shared one, so the service is a bus client of its own.
        // The message bus flag makes GDBus introduce itself to the daemon, without which nothing
        // would be routed to it.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            g_getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.kde.PlasmaShell'><method name='evaluateScript'>"
            "<arg type='s' direction='in'/><arg type='s' direction='out'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable vtable{
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
               GDBusMethodInvocation* call, gpointer self) {
                auto* me = static_cast<FakePlasmaShell*>(self);
                const gchar* script = nullptr;
                // "&s" borrows the text from params, so it is not freed here, and the list stores
                // its own copy.
                g_variant_get(params, "(&s)", &script);
                std::string reply;
                {
                    std::lock_guard lock(me->mutex_);
                    me->scripts_.emplace_back(script);
                    // A script that prints is taken for a read and gets the desktops; one without
                    // "print(" gets an empty string. Both kinds are recorded.
                    if (std::string(script).find("print(") != std::string::npos) {
                        reply = me->output_;
                    }
                }
                // The answer goes out after the script is recorded, so a caller that has its reply
                // can count on Scripts() holding that script.
                g_dbus_method_invocation_return_value(call, g_variant_new("(s)", reply.c_str()));
            },
            nullptr,
            nullptr,
            {}};
        // The object is registered before the name is requested, so whoever finds the name finds
        // the object. Calls that arrive before the loop runs wait in the context.
        g_dbus_connection_register_object(bus, "/PlasmaShell", info->interfaces[0], &vtable, this, nullptr,
                                          nullptr);
        GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.kde.plasmashell", 4u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (r != nullptr) {
            g_variant_unref(r);
        }
        {
            std::lock_guard lock(mutex_);
            // Set whether or not the name was granted, so the constructor is not left waiting.
            started_ = true;
        }
        ready_.notify_all();
        g_main_loop_run(loop_);
        g_dbus_node_info_unref(info);
        g_object_unref(bus);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::string output_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;
    std::vector<std::string> scripts_;
    // Written by Run before started_ is set under the mutex, so the constructor's wait makes it
    // visible to the destructor.
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
};

TEST(KdePlasma, ScriptsReachThePlasmaShellService) {
    // Two desktops, the second a plain colour without a picture. The backup takes the first one's
    // picture, turning the URI into a path and fill mode "2" into style 10 with tile "0".
    const std::vector<PlasmaWallpaper> users{
        {"org.kde.image", "file:///usr/share/wallpapers/Next/a.png", "2"}, {"org.kde.color", "", ""}};
    FakePlasmaShell shell(SerializePlasma(users));
    auto desktop = Only(MakeKdeBackEnd());

    const Backup backup = TakeBackup(*desktop);
    EXPECT_EQ(backup.wallpaper, "/usr/share/wallpapers/Next/a.png");
    EXPECT_EQ(backup.style, 10u);
    EXPECT_EQ(backup.tile, "0");

    const std::string bmp = "/w/\"QUOTED\" NAME.BMP";
    EngineApplies(*desktop, bmp, 1);
    auto scripts = shell.Scripts();
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts.back(), PlasmaApplyScript(Uri(bmp), kFillTiled));
    EngineApplies(*desktop, bmp, 0);
    EXPECT_EQ(shell.Scripts().back(), PlasmaApplyScript(Uri(bmp), kFillCentred));

    Restore(*desktop, backup);
    // The restore must bring back both desktops, including the colour one that the backup's path
    // says nothing about.
    EXPECT_EQ(shell.Scripts().back(), PlasmaRestoreScript(users));
}

// A picture per monitor: one script that gives each screen's desktop its own picture (what the script
// does is run in a JavaScript interpreter by the unit tests).
TEST(KdePlasma, APicturePerMonitorIsOneScriptWithEachScreensPicture) {
    FakePlasmaShell shell(SerializePlasma({{"org.kde.image", "file:///a.png", "2"}}));
    auto desktop = Only(MakeKdeBackEnd());
    const std::string left = "/w/1-A.BMP";
    const std::string right = "/w/2-\"B\".BMP";
    ASSERT_TRUE(
        desktop->SetMonitorWallpapers(0, {{{0, 0, 1920, 1080}, left}, {{1920, 0, 3000, 1920}, right}}));
    EXPECT_EQ(shell.Scripts().back(),
              PlasmaApplyScript(Uri(left), kFillCentred, {{0, 0, Uri(left)}, {1920, 0, Uri(right)}}));
    // One relative path refuses the whole set, though the first picture's path is absolute.
    EXPECT_FALSE(
        desktop->SetMonitorWallpapers(0, {{{0, 0, 10, 10}, left}, {{10, 0, 20, 10}, "relative.bmp"}}));
}

TEST(KdePlasma, NoShellOnTheBusIsNotAvailable) {
    DesktopState state;
    auto kde = MakeKdeBackEnd();
    Status s = kde->Read(state);
    EXPECT_EQ(s.error, BackEndError::NotAvailable) << s.message;
}

}  // namespace
}  // namespace murello::linuxdesktop::test
