/*
 * Runs the GSettings back end against real schemas and reads the keys back as a desktop would. The
 * main tests run once per layout: GNOME, Cinnamon and MATE. They set a wallpaper through the back
 * end, then check the stored values with a separate GSettings object, and where a change has to be
 * noticed they turn the GLib main context until the signal arrives. The session's settings and its
 * data folder are shared by the tests, so each one sets the values it relies on. The last test
 * covers a schema that is not installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "../unit/BmpFixture.h"
#include "Helpers.h"
#include "Session.h"
#include "platform/linux/desktop/BmpReader.h"
#include "platform/linux/desktop/GLibHandles.h"
#include "platform/linux/desktop/GSettingsBackEnd.h"

namespace murello::linuxdesktop {
// Test names and failure messages show the desktop and its schema, not the struct's raw bytes.
void PrintTo(const GSettingsLayout& layout, std::ostream* out) {
    *out << layout.name << " (" << layout.schema << ' ' << layout.pictureKey << ')';
}
}  // namespace murello::linuxdesktop

namespace murello::linuxdesktop::test {
namespace {

// Without its schema GLib aborts in g_settings_new: the test stops before that.
bool SchemaInstalled(const std::string& id) {
    // The default source is null when no schemas are installed at all. TRUE makes the lookup
    // search the parent sources too.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return source != nullptr &&
           GSchemaPtr(g_settings_schema_source_lookup(source, id.c_str(), TRUE)) != nullptr;
}

// GLib returns a newly allocated string, so it is copied before being freed. The key must exist in
// the schema, since GLib aborts on an unknown one.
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
    // Only the GNOME layout is tested with a second key for the dark variant, which has to be
    // saved, set and restored together with the main one.
    const bool dark = layout.name == "gnome";
    // The user's own: a picture with a dark variant, zoomed.
    const std::string mine = "/usr/share/backgrounds/my own.jpg";
    g_settings_set_string(s, layout.pictureKey.c_str(), uri ? Uri(mine).c_str() : mine.c_str());
    if (dark) {
        g_settings_set_string(s, "picture-uri-dark", "file:///usr/share/backgrounds/dark.jpg");
    }
    g_settings_set_string(s, "picture-options", "zoom");
    // GSettings writes are asynchronous; the sync waits until they have gone out, before the back
    // end reads them for the backup.
    g_settings_sync();

    auto desktop = Only(MakeGSettingsBackEnd(layout));
    const Backup backup = TakeBackup(*desktop);
    // The backup holds a plain path even where the key stores a URI, and Restore has to turn it
    // back into the form the key had.
    EXPECT_EQ(backup.wallpaper, mine);
    EXPECT_EQ(backup.tile, "0");
    EXPECT_EQ(backup.style, 10u);
    EXPECT_EQ(backup.extras.size(), dark ? 3u : 2u);

    // The space, # and % test the URI form: unescaped, # would start a fragment and % an escape,
    // and the value would name another file.
    const std::string bmp = Session::Get().Root() + "/data/Murello/Wallpaper/MY PIC #1 100%.BMP";
    // The last argument is the tile flag as seen in the key: 1 gives "wallpaper" and 0 gives
    // "centered".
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
    // A separate object stands for the desktop's reader. GSettings promises the changed signal
    // only for a key that has been read while a handler was connected, hence the Get below.
    GSettings* watch = g_settings_new(layout.schema.c_str());
    g_signal_connect(watch, ("changed::" + layout.pictureKey).c_str(),
                     G_CALLBACK(+[](GSettings*, gchar*, gpointer n) { ++*static_cast<int*>(n); }), &changes);
    Get(watch, layout.pictureKey.c_str());  // subscribes
    EngineApplies(*desktop, bmp, 0);
    // Signals are delivered only while the main context runs. The loop does not block and gives up
    // after 200 steps of 10 ms, about two seconds.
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

// A picture per monitor on a desktop of one picture: one bitmap of the whole layout, spanned, each
// monitor's picture centred in its rectangle; the next set gets a new name, and the one before goes.
TEST_P(GSettingsDesktops, APicturePerMonitorIsOneSpannedComposite) {
    const GSettingsLayout layout = GetParam();
    ASSERT_TRUE(SchemaInstalled(layout.schema)) << layout.schema;
    GSettings* s = g_settings_new(layout.schema.c_str());
    const std::string folder = Session::Get().Root() + "/data/Murello/Wallpaper";
    std::filesystem::create_directories(folder);
    // The pixel argument is a plain function pointer, so a lambda passed here, such as white, must
    // not capture anything.
    const auto write = [&folder](const std::string& name, int w, int h, Rgb (*pixel)(int, int)) {
        const std::string path = folder + "/" + name;
        const auto bytes = MakeBmp(w, h, pixel);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    const auto white = [](int, int) { return Rgb{255, 255, 255}; };
    // Rectangles are left, top, right, bottom: {40, 0, 60, 50} is a monitor 20 wide and 50 high,
    // which its picture fills. The first monitor is 40 by 30 with a picture of 20 by 10, so
    // centring puts that at (40-20)/2 = 10 and (30-10)/2 = 10. Together they span 60 by 50.
    const std::vector<DesktopWallpaper::MonitorPicture> set{
        {{0, 0, 40, 30}, write("1-A.BMP", 20, 10, Pattern)},
        {{40, 0, 60, 50}, write("2-B.BMP", 20, 50, white)}};
    auto desktop = Only(MakeGSettingsBackEnd(layout));
    std::string shown[2];
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(desktop->SetMonitorWallpapers(0, set)) << round;
        EXPECT_EQ(Get(s, "picture-options"), "spanned");
        const std::string value = Get(s, layout.pictureKey.c_str());
        shown[round] = PathFromPictureValue(value, layout.pictureIsUri);
        // The composite is written beside the Wallpaper folder, not among the pictures it was made
        // from.
        EXPECT_EQ(std::filesystem::path(shown[round]).parent_path(), Session::Get().Root() + "/data/Murello");
        RgbImage composite;
        std::string error;
        ASSERT_TRUE(ReadBmpFile(shown[round], composite, error)) << error;
        ASSERT_EQ(composite.width, 60);
        ASSERT_EQ(composite.height, 50);
        const auto at = [&composite](int x, int y) {
            // Rows are 60 pixels of three bytes without padding, top row first: pixel (1, 1)
            // starts at byte (60 + 1) * 3 = 183.
            const std::uint8_t* p = composite.rgb.data() + (static_cast<std::size_t>(y) * 60 + x) * 3;
            return Rgb{p[0], p[1], p[2]};
        };
        // Mismatches are counted, so a wrong composite gives one failure instead of up to 3000.
        int wrong = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 60; ++x) {
                // Black is expected wherever no picture lies: around the centred one, and below
                // the first monitor, which ends at row 30 while the composite goes on to row 50.
                Rgb expected{0, 0, 0};
                if (x < 40 && y < 30 && x >= 10 && x < 30 && y >= 10 && y < 20) {
                    expected = Pattern(x - 10, y - 10);
                } else if (x >= 40 && x < 60) {
                    expected = white(0, 0);
                }
                const Rgb got = at(x, y);
                wrong += got.r != expected.r || got.g != expected.g || got.b != expected.b;
            }
        }
        EXPECT_EQ(wrong, 0) << round;
    }
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_FALSE(std::filesystem::exists(shown[0]));
    g_object_unref(s);
}

// The same bitmap shown again (new content under the same name) must change the key so that the desktop
// reloads it, and no value written on the way may name nothing: a kill can come between any two writes.
// The key moves between the bitmap and its second name, a link beside it, which shows the same file.
TEST_P(GSettingsDesktops, TheSameBitmapAgainNeverNamesNothing) {
    const GSettingsLayout layout = GetParam();
    ASSERT_TRUE(SchemaInstalled(layout.schema)) << layout.schema;
    namespace fs = std::filesystem;
    // One folder per layout, so the links left by one run cannot affect the next.
    const fs::path folder = Session::Get().Root() + "/data/Murello/again-" + layout.name;
    fs::create_directories(folder);
    const std::string bmp = (folder / "A.BMP").string();
    const auto bytes = MakeBmp(4, 2, Pattern);
    std::ofstream(bmp, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fs::create_directories(folder / kOtherNameFolder);
    // This file is in the link folder before the back end first uses it, to show that clearing old
    // links spares other files.
    std::ofstream(folder / kOtherNameFolder / "stale.txt") << "not ours";

    auto desktop = Only(MakeGSettingsBackEnd(layout));
    // This first call puts the bitmap's own name in the key, so the rounds below start by moving
    // to the second name.
    EngineApplies(*desktop, bmp, 0);
    GSettings* watch = g_settings_new(layout.schema.c_str());
    std::vector<std::string> seen;
    // A GLib callback is a plain function with one data pointer, so the list and the key travel in
    // this struct. It has to live as long as the handler can be called.
    struct Watch {
        std::vector<std::string>* seen;
        const char* key;
    } watched{&seen, layout.pictureKey.c_str()};
    g_signal_connect(watch, ("changed::" + layout.pictureKey).c_str(),
                     G_CALLBACK(+[](GSettings* s, gchar*, gpointer p) {
                         auto* w = static_cast<Watch*>(p);
                         // The value is read at the moment of each signal, so one that was there
                         // only briefly between two writes can be caught too.
                         w->seen->push_back(Get(s, w->key));
                     }),
                     &watched);
    Get(watch, layout.pictureKey.c_str());  // subscribes
    std::vector<std::string> shown;
    for (int round = 0; round < 3; ++round) {
        const std::size_t before = seen.size();
        EngineApplies(*desktop, bmp, 0);
        for (int i = 0; i < 200 && seen.size() == before; ++i) {
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(10000);
        }
        ASSERT_GT(seen.size(), before) << "round " << round << ": the same bitmap again must change the key";
        shown.push_back(PathFromPictureValue(Get(watch, layout.pictureKey.c_str()), layout.pictureIsUri));
        // Compares the files themselves and not their names, so it holds for the link as well as
        // for the bitmap.
        EXPECT_TRUE(fs::equivalent(shown.back(), bmp)) << shown.back();
        RgbImage image;
        std::string error;
        EXPECT_TRUE(ReadBmpFile(shown.back(), image, error)) << error;
    }
    for (const std::string& value : seen) {
        EXPECT_FALSE(value.empty()) << "the key named nothing on the way";
    }
    // The second name, then the bitmap itself, then the second name again.
    EXPECT_EQ(shown[0], (folder / kOtherNameFolder / "A.BMP").string());
    EXPECT_EQ(shown[1], bmp);
    EXPECT_EQ(shown[2], shown[0]);
    EXPECT_TRUE(fs::exists(folder / kOtherNameFolder / "stale.txt")) << "only links are cleared there";

    // A picture of the user's own, outside our data folder, gets no link beside it.
    const fs::path pictures = Session::Get().Root() + "/pictures-" + layout.name;
    fs::create_directories(pictures);
    const std::string mine = (pictures / "mine.bmp").string();
    fs::copy_file(bmp, mine, fs::copy_options::overwrite_existing);
    EngineApplies(*desktop, mine, 0);
    // The second call matters: a second name comes into play only when the key already shows the
    // same picture.
    EngineApplies(*desktop, mine, 0);
    EXPECT_EQ(PathFromPictureValue(Get(watch, layout.pictureKey.c_str()), layout.pictureIsUri), mine);
    EXPECT_FALSE(fs::exists(pictures / kOtherNameFolder));
    g_object_unref(watch);
}

// The layout's name becomes part of the test name, so it has to be unique and made of characters
// that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Family, GSettingsDesktops,
                         ::testing::Values(GnomeLayout(), CinnamonLayout(), MateLayout()),
                         [](const auto& p) { return p.param.name; });

TEST(GSettingsFallback, AMissingSchemaIsReportedNotFatal) {
    // A copy of the GNOME layout with another name and schema, so the absent schema is the only
    // reason to pass it over.
    GSettingsLayout missing = GnomeLayout();
    missing.name = "missing";
    missing.schema = "org.example.not.installed";
    std::ostringstream log;
    std::vector<std::unique_ptr<BackEnd>> c;
    // The order counts: the candidate with the missing schema comes first, so the GNOME one is
    // reached only by falling back.
    c.push_back(MakeGSettingsBackEnd(missing));
    c.push_back(MakeGSettingsBackEnd(GnomeLayout()));
    LinuxDesktopWallpaper desktop(std::move(c), nullptr, &log);
    EngineApplies(desktop, "/w/A.BMP", 0);
    EXPECT_NE(log.str().find("schema org.example.not.installed is not installed; using gnome"),
              std::string::npos)
        << log.str();
    // Read straight from GNOME's schema, to show that the fallback really wrote the key and did
    // not just log its choice.
    GSettings* s = g_settings_new("org.gnome.desktop.background");
    EXPECT_EQ(Get(s, "picture-uri"), "file:///w/A.BMP");
    g_object_unref(s);
}

}  // namespace
}  // namespace murello::linuxdesktop::test
