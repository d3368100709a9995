#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "Helpers.h"
#include "Session.h"
#include "platform/linux/desktop/GSettingsBackEnd.h"

namespace murello::linuxdesktop {
// Test names and failure messages show the desktop and its schema, not the struct's raw bytes.
void PrintTo(const GSettingsLayout& layout, std::ostream* out) {
    *out << layout.name << " (" << layout.schema << ' ' << layout.pictureKey << ')';
}
}  // namespace murello::linuxdesktop

namespace murello::linuxdesktop::test {
namespace {

std::string Get(GSettings* s, const char* key) {
    gchar* v = g_settings_get_string(s, key);
    std::string out = v;
    g_free(v);
    return out;
}

class GSettingsDesktops : public ::testing::TestWithParam<GSettingsLayout> {};

TEST_P(GSettingsDesktops, BackupEngineRestoreThroughDconf) {
    const GSettingsLayout layout = GetParam();
    ASSERT_TRUE(SchemaInstalled(layout.schema)) << layout.schema;
    GSettings* s = g_settings_new(layout.schema.c_str());
    const bool uri = layout.pictureIsUri;
    const bool dark = layout.name == "gnome";
    // The user's own: a picture with a dark variant, zoomed.
    const std::string mine = "/usr/share/backgrounds/my own.jpg";
    g_settings_set_string(s, layout.pictureKey.c_str(), uri ? Uri(mine).c_str() : mine.c_str());
    if (dark) {
        g_settings_set_string(s, "picture-uri-dark", "file:///usr/share/backgrounds/dark.jpg");
    }
    g_settings_set_string(s, "picture-options", "zoom");
    g_settings_sync();

    auto desktop = Only(MakeGSettingsBackEnd(layout));
    const Backup backup = TakeBackup(*desktop);
    EXPECT_EQ(backup.wallpaper, mine);
    EXPECT_EQ(backup.tile, "0");
    EXPECT_EQ(backup.style, 10u);
    EXPECT_EQ(backup.extras.size(), dark ? 3u : 2u);

    const std::string bmp = Session::Get().Root() + "/data/Murello/Wallpaper/MY PIC #1 100%.BMP";
    EngineApplies(*desktop, bmp, 1);
    EXPECT_EQ(Get(s, layout.pictureKey.c_str()), uri ? Uri(bmp) : bmp);
    EXPECT_EQ(Get(s, "picture-options"), "wallpaper");
    if (dark) {
        EXPECT_EQ(Get(s, "picture-uri-dark"), Uri(bmp)) << "the dark variant shows our picture too";
    }
    EngineApplies(*desktop, bmp, 0);
    EXPECT_EQ(Get(s, "picture-options"), "centered");

    // What a reader sees after the same path is written again: a change of the key.
    int changes = 0;
    GSettings* watch = g_settings_new(layout.schema.c_str());
    g_signal_connect(watch, ("changed::" + layout.pictureKey).c_str(),
                     G_CALLBACK(+[](GSettings*, gchar*, gpointer n) { ++*static_cast<int*>(n); }), &changes);
    Get(watch, layout.pictureKey.c_str());  // subscribes
    EngineApplies(*desktop, bmp, 0);
    for (int i = 0; i < 200 && changes == 0; ++i) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(10000);
    }
    EXPECT_GT(changes, 0) << "the same path must still refresh";
    EXPECT_EQ(Get(s, layout.pictureKey.c_str()), uri ? Uri(bmp) : bmp);

    Restore(*desktop, backup);
    EXPECT_EQ(Get(s, layout.pictureKey.c_str()), uri ? Uri(mine) : mine);
    EXPECT_EQ(Get(s, "picture-options"), "zoom");
    if (dark) {
        EXPECT_EQ(Get(s, "picture-uri-dark"), "file:///usr/share/backgrounds/dark.jpg");
    }
    g_object_unref(watch);
    g_object_unref(s);
}

INSTANTIATE_TEST_SUITE_P(Family, GSettingsDesktops,
                         ::testing::Values(GnomeLayout(), CinnamonLayout(), MateLayout()),
                         [](const auto& p) { return p.param.name; });

TEST(GSettingsFallback, AMissingSchemaIsReportedNotFatal) {
    GSettingsLayout missing = GnomeLayout();
    missing.name = "missing";
    missing.schema = "org.example.not.installed";
    std::ostringstream log;
    std::vector<std::unique_ptr<BackEnd>> c;
    c.push_back(MakeGSettingsBackEnd(missing));
    c.push_back(MakeGSettingsBackEnd(GnomeLayout()));
    LinuxDesktopWallpaper desktop(std::move(c), nullptr, &log);
    EngineApplies(desktop, "/w/A.BMP", 0);
    EXPECT_EQ(desktop.ActiveBackEnd(), "gnome");
    EXPECT_NE(log.str().find("schema org.example.not.installed is not installed; using gnome"),
              std::string::npos)
        << log.str();
    GSettings* s = g_settings_new("org.gnome.desktop.background");
    EXPECT_EQ(Get(s, "picture-uri"), "file:///w/A.BMP");
    g_object_unref(s);
}

}  // namespace
}  // namespace murello::linuxdesktop::test
