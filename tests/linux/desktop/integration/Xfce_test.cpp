/*
 * Checks the Xfce back end against a live xfconf service on the session bus. Set seeds properties
 * of the xfce4-desktop channel, the back end reads or changes them, and Get reads them back over
 * D-Bus, so the assertions see what the service stored and not what the back end remembers. Both
 * helpers go through Call, which turns a D-Bus error into a test failure. Properties must be
 * seeded before the back end is made and used, because the expected values depend on what the
 * channel already holds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Helpers.h"
#include "Session.h"
#include "platform/linux/desktop/XfceBackEnd.h"

namespace murello::linuxdesktop::test {
namespace {

constexpr const char* kBase = "/backdrop/screen0/monitorVirtual-1/";

// Returns an owned reply that the caller must unref, or null after a D-Bus error. The failure is
// recorded with ADD_FAILURE because the ASSERT macros can't be used in a function that returns a
// value, so the test carries on.
GVariant* Call(const char* method, GVariant* args) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GError* error = nullptr;
    // The call takes over the floating reference of args, so callers pass a fresh g_variant_new
    // result and don't free it. It gives up after 5000 ms.
    GVariant* r =
        g_dbus_connection_call_sync(bus, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", method,
                                    args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (error != nullptr) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    return r;
}

void Set(const std::string& prop, GVariant* v) {
    // The "v" in the format boxes the value and consumes its floating reference, so v must not be
    // used after this.
    GVariant* r = Call("SetProperty", g_variant_new("(ssv)", "xfce4-desktop", prop.c_str(), v));
    if (r != nullptr) {
        g_variant_unref(r);
    }
}

// The property's value printed with its type ("uint32 5", "'path'").
std::string Get(const std::string& prop) {
    GVariant* r = Call("GetProperty", g_variant_new("(ss)", "xfce4-desktop", prop.c_str()));
    if (r == nullptr) {
        return "<missing>";
    }
    // The reply is a tuple holding a variant, here unpacked to the inner value. That gives v its
    // own reference, released separately from r.
    GVariant* v = nullptr;
    g_variant_get(r, "(v)", &v);
    // With TRUE, GLib prints a type prefix where the text alone would be ambiguous. int32 is the
    // default for integers and gets none, so "2" means int32 and "uint32 2" means uint32.
    gchar* text = g_variant_print(v, TRUE);
    std::string out = text;
    g_free(text);
    g_variant_unref(v);
    g_variant_unref(r);
    return out;
}

TEST(Xfce, EveryWorkspaceTypesKeptAndRestoredThroughXfconfd) {
    const std::string w0 = std::string(kBase) + "workspace0/";
    const std::string w1 = std::string(kBase) + "workspace1/";
    Set(w0 + "last-image", g_variant_new_string("/usr/share/backgrounds/xfce/mine.svg"));
    // The two workspaces hold image-style with different integer types on purpose, so a back end
    // that wrote one fixed type would fail on one of them.
    Set(w0 + "image-style", g_variant_new_int32(5));
    Set(w1 + "last-image", g_variant_new_string("/usr/share/backgrounds/xfce/other.png"));
    Set(w1 + "image-style", g_variant_new_uint32(3));

    auto desktop = Only(MakeXfceBackEnd());
    const Backup backup = TakeBackup(*desktop);
    // The backup reports workspace0's picture, and its stored style 5 comes back as 10. The
    // differing values of workspace1 have to travel in the extras.
    EXPECT_EQ(backup.wallpaper, "/usr/share/backgrounds/xfce/mine.svg");
    EXPECT_EQ(backup.style, 10u);
    ASSERT_EQ(backup.extras.size(), 1u);

    EngineApplies(*desktop, "/w/A B.BMP", 1);
    EXPECT_EQ(Get(w0 + "last-image"), "'/w/A B.BMP'");
    EXPECT_EQ(Get(w1 + "last-image"), "'/w/A B.BMP'");
    EXPECT_EQ(Get(w0 + "image-style"), "2");
    EXPECT_EQ(Get(w1 + "image-style"), "uint32 2") << "the property keeps its type";
    EngineApplies(*desktop, "/w/A B.BMP", 0);
    EXPECT_EQ(Get(w1 + "image-style"), "uint32 1");

    Restore(*desktop, backup);
    EXPECT_EQ(Get(w0 + "last-image"), "'/usr/share/backgrounds/xfce/mine.svg'");
    EXPECT_EQ(Get(w0 + "image-style"), "5");
    EXPECT_EQ(Get(w1 + "last-image"), "'/usr/share/backgrounds/xfce/other.png'");
    EXPECT_EQ(Get(w1 + "image-style"), "uint32 3");
}

TEST(Xfce, AnEmptyChannelGetsTheFirstMonitor) {
    auto desktop = Only(MakeXfceBackEnd());
    const Backup backup = TakeBackup(*desktop);
    EXPECT_EQ(backup.wallpaper, "");
    EngineApplies(*desktop, "/w/A.BMP", 0);
    EXPECT_EQ(Get("/backdrop/screen0/monitor0/workspace0/last-image"), "'/w/A.BMP'");
    EXPECT_EQ(Get("/backdrop/screen0/monitor0/workspace0/image-style"), "1");
}

// A picture per monitor: each monitor's properties (by its RandR name, or by number as older xfdesktop
// names them) take the picture of that monitor's rectangle, on every workspace.
TEST(Xfce, APicturePerMonitorGoesToEachMonitorsOwnLastImage) {
    Session::Get().StartX(600, 300);
    ASSERT_TRUE(DefineMonitors({"Left 400/100x300/75+0+0 screen", "Right 200/50x300/75+400+0 none"}))
        << "xrandr could not define the monitors";
    // Right is the second monitor, so it is reachable both by name and as monitor1. HDMI-9 matches
    // no defined monitor.
    const std::string left = "/backdrop/screen0/monitorLeft/workspace0/last-image";
    const std::string right0 = "/backdrop/screen0/monitorRight/workspace0/last-image";
    const std::string right1 = "/backdrop/screen0/monitorRight/workspace1/last-image";
    const std::string second = "/backdrop/screen0/monitor1/workspace0/last-image";
    const std::string gone = "/backdrop/screen0/monitorHDMI-9/workspace0/last-image";
    for (const std::string& prop : {left, right0, right1, second, gone}) {
        Set(prop, g_variant_new_string("/usr/share/backgrounds/xfce/mine.svg"));
    }
    auto desktop = Only(MakeXfceBackEnd());
    // Rectangles are left, top, right, bottom: Right starts at x 400 and is 200 wide, so its right
    // edge is 600.
    ASSERT_TRUE(desktop->SetMonitorWallpapers(
        0, {{{0, 0, 400, 300}, "/w/1-A.BMP"}, {{400, 0, 600, 300}, "/w/2-B.BMP"}}));
    EXPECT_EQ(Get(left), "'/w/1-A.BMP'");
    EXPECT_EQ(Get(right0), "'/w/2-B.BMP'");
    EXPECT_EQ(Get(right1), "'/w/2-B.BMP'");
    EXPECT_EQ(Get(second), "'/w/2-B.BMP'");
    EXPECT_EQ(Get(gone), "'/w/1-A.BMP'") << "a monitor not connected now takes the first picture";
}

}  // namespace
}  // namespace murello::linuxdesktop::test
