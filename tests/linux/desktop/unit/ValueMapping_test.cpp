/*
 * Checks the pure conversions between a wallpaper setting (path and tile value) and what each
 * desktop stores or runs: picture URIs and option words, Xfce properties and style numbers, Plasma
 * scripts, and swaybg arguments. Where a desktop's value is also read back, the reverse mapping is
 * checked as well. No desktop is needed, since the functions take and return plain values and the
 * scripts are compared as text, not run.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "platform/linux/desktop/GSettingsBackEnd.h"
#include "platform/linux/desktop/KdeBackEnd.h"
#include "platform/linux/desktop/SwayBackEnd.h"
#include "platform/linux/desktop/XfceBackEnd.h"

namespace murello::linuxdesktop {
namespace {

TEST(PictureValue, UrisAreEscapedAndComeBackToThePath) {
    struct Case {
        std::string path;
        std::string uri;
    };
    // Escaping works byte by byte on the UTF-8 text, so one accented letter gives two escapes (C3
    // 89 becomes %C3%89). The percent sign itself must become %25, or "100%.BMP" would not decode
    // to the same name. The & and ' stay as they are.
    const Case cases[] = {
        {"/home/me/Wallpaper/A.BMP", "file:///home/me/Wallpaper/A.BMP"},
        {"/w/MY PICTURE #1.BMP", "file:///w/MY%20PICTURE%20%231.BMP"},
        {"/w/100%.BMP", "file:///w/100%25.BMP"},
        {"/w/?&'\".BMP", "file:///w/%3F&'%22.BMP"},
        {"/w/\xc3\x89T\xc3\x89.BMP", "file:///w/%C3%89T%C3%89.BMP"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureValueFor(c.path, true), c.uri) << c.path;
        EXPECT_EQ(PathFromPictureValue(c.uri, true), c.path) << c.uri;
        EXPECT_EQ(PictureValueFor(c.path, false), c.path) << "plain path keys keep the path";
    }
    EXPECT_EQ(PictureValueFor("", true), "");
    // No value at all, unlike the empty string above, which is the valid answer for no picture.
    EXPECT_EQ(PictureValueFor("relative/X.BMP", true), std::nullopt);
    // A picture that is not a local file has no path to give back.
    EXPECT_EQ(PathFromPictureValue("https://example.invalid/a.jpg", true), "");
    EXPECT_EQ(PathFromPictureValue("", true), "");
}

TEST(PictureValue, OptionsFollowTheTileValue) {
    EXPECT_EQ(OptionsFor({"/a.bmp", "1", {}}), "wallpaper");
    // The tile value is compared as text: "01" is not "1" and so centres, as do an empty value and
    // other numbers.
    for (const char* tile : {"0", "", "-1", "2", "01"}) {
        EXPECT_EQ(OptionsFor({"/a.bmp", tile, {}}), "centered") << tile;
    }
    // An empty path decides before the tile value is looked at.
    EXPECT_EQ(OptionsFor({"", "1", {}}), "none");
    EXPECT_EQ(PlacementFromOptions("wallpaper"), Placement::Tiled);
    EXPECT_EQ(PlacementFromOptions("centered"), Placement::Centred);
    EXPECT_EQ(PlacementFromOptions("spanned"), Placement::Spanned);
    EXPECT_EQ(StyleNumber(PlacementFromOptions("zoom")), 10u);
    EXPECT_EQ(StyleNumber(PlacementFromOptions("scaled")), 6u);
    EXPECT_EQ(StyleNumber(PlacementFromOptions("stretched")), 2u);
}

TEST(XfceMapping, PropertiesAndStyles) {
    // The whole property path has to match: numbers after screen and workspace, a free name after
    // monitor, then the wanted property as the last part.
    EXPECT_TRUE(
        IsXfceBackdropProperty("/backdrop/screen0/monitorVirtual-1/workspace0/last-image", "last-image"));
    EXPECT_TRUE(IsXfceBackdropProperty("/backdrop/screen1/monitor0/workspace12/image-style", "image-style"));
    // Each of these breaks one part: the wrong last name, no workspace, a screen that is no
    // number, and something after the property.
    EXPECT_FALSE(IsXfceBackdropProperty("/backdrop/screen0/monitor0/workspace0/last-image", "image-style"));
    EXPECT_FALSE(IsXfceBackdropProperty("/backdrop/screen0/monitor0/last-image", "last-image"));
    EXPECT_FALSE(IsXfceBackdropProperty("/backdrop/screenX/monitor0/workspace0/last-image", "last-image"));
    EXPECT_FALSE(IsXfceBackdropProperty("/backdrop/screen0/monitor0/workspace0/last-image/x", "last-image"));
    EXPECT_EQ(XfceStyleFor({"/a.bmp", "1", {}}), 2);
    EXPECT_EQ(XfceStyleFor({"/a.bmp", "0", {}}), 1);
    // Without a picture the style is 0, whatever the tile value says.
    EXPECT_EQ(XfceStyleFor({"", "0", {}}), 0);
    EXPECT_EQ(PlacementFromXfceStyle(2), Placement::Tiled);
    EXPECT_EQ(PlacementFromXfceStyle(5), Placement::Zoomed);
}

TEST(KdeScript, FileNamesCannotEscapeTheStringLiteral) {
    EXPECT_EQ(JsString("plain"), "\"plain\"");
    EXPECT_EQ(JsString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsString("l1\nl2\r\t"), "\"l1\\nl2\\r\\t\"");
    // Control characters without a short escape take the four-digit form, DEL included.
    EXPECT_EQ(JsString(std::string("\x01\x1f\x7f", 3)), "\"\\u0001\\u001f\\u007f\"");
    // U+2028 and U+2029 count as line ends in JavaScript, and older engines end a string literal
    // at them.
    EXPECT_EQ(JsString("x\xe2\x80\xa8y\xe2\x80\xa9z"), "\"x\\u2028y\\u2029z\"");
    EXPECT_EQ(JsString("\xc3\xa9"), "\"\xc3\xa9\"");  // other UTF-8 unchanged
    // A hostile name stays data: the only unescaped quotes are the literal's own.
    const std::string hostile = "\"); killall(); (\"";
    const std::string lit = JsString(hostile);
    int bare = 0;
    for (std::size_t i = 0; i < lit.size(); ++i) {
        // Looking one character back is enough here because the hostile name holds no backslash; a
        // name ending in one would put an escaped backslash before the closing quote, which would
        // then be missed.
        if (lit[i] == '"' && (i == 0 || lit[i - 1] != '\\')) {
            ++bare;
        }
    }
    EXPECT_EQ(bare, 2);
}

TEST(KdeScript, ApplySetsEveryDesktopAndRefreshesTheOneShowingTheSamePath) {
    const std::string s = PlasmaApplyScript("file:///w/A%20B.BMP", kFillTiled);
    EXPECT_NE(s.find("var image = \"file:///w/A%20B.BMP\";"), std::string::npos);
    EXPECT_NE(s.find("for (var i = 0; i < ds.length; i++)"), std::string::npos);
    EXPECT_NE(s.find("d.wallpaperPlugin = \"org.kde.image\";"), std::string::npos);
    EXPECT_NE(s.find("d.writeConfig(\"FillMode\", 3);"), std::string::npos);
    // The path on show may have been set by an earlier run: the desktop itself is asked, each time.
    const auto check = s.find("if (d.readConfig(\"Image\") == image) {");
    // Stops the test here, since the order checks below compare against this position.
    ASSERT_NE(check, std::string::npos);
    EXPECT_LT(check, s.find("d.writeConfig(\"Image\", \"\");"));
    // Clearing has to come before the real write: writing the value a desktop already has is no
    // change, so the picture would not be loaded again.
    EXPECT_LT(s.find("d.writeConfig(\"Image\", \"\");"), s.find("d.writeConfig(\"Image\", image);"));
    EXPECT_NE(PlasmaApplyScript("file:///w/A.BMP", kFillCentred).find("d.writeConfig(\"FillMode\", 6);"),
              std::string::npos);
}

TEST(KdeScript, SavedDesktopsRoundTrip) {
    // The first name holds a space and a bar, which also separate fields and records in the saved
    // text, so they have to be escaped there.
    const std::vector<PlasmaWallpaper> all{
        {"org.kde.image", "file:///usr/share/wallpapers/Next/a b|c.png", "2"},
        {"org.kde.color", "", ""},
        {"org.kde.image", "file:///w/\"q\".jpg", "6"},
    };
    EXPECT_EQ(DeserializePlasma(SerializePlasma(all)), all);
    // print() may or may not end lines; both parse.
    EXPECT_EQ(ParsePlasmaReadOutput(SerializePlasma(all) + "\n"), all);
    // A bar opens a record and spaces part its three fields; the colour record ends in two empty
    // ones and still counts, giving 2.
    EXPECT_EQ(ParsePlasmaReadOutput("|org.kde.image file%3A%2F%2F%2Fa.png 2\n|org.kde.color  \n").size(), 2u);
    EXPECT_TRUE(ParsePlasmaReadOutput("garbage without bars").empty());
    const std::string restore = PlasmaRestoreScript(all);
    // A fill mode goes into the script as a bare number, while a missing one becomes an empty
    // string.
    EXPECT_NE(restore.find("[\"org.kde.image\", \"file:///w/\\\"q\\\".jpg\", 6]"), std::string::npos);
    EXPECT_NE(restore.find("[\"org.kde.color\", \"\", \"\"]"), std::string::npos);
}

TEST(Sway, ArgumentsAreAnArgvNotAShellLine) {
    const auto args = SwaybgArguments({"/w/$(rm -rf ~) `x`.BMP", "1", {}});
    // The file name stays one element with its $( ) and backticks untouched, and the "*" reaches
    // swaybg itself, where it means every output.
    EXPECT_EQ(args, (std::vector<std::string>{"-o", "*", "-i", "/w/$(rm -rf ~) `x`.BMP", "-m", "tile"}));
    EXPECT_EQ(SwaybgArguments({"/a.bmp", "0", {}}).back(), "center");
}

TEST(Sway, OutputsAsSwaymsgListsThem) {
    const struct {
        const char* text;
        std::vector<std::tuple<std::string, int, int>> outputs;
    } cases[] = {
        {"Output DP-1 'A B' (focused)\n  Current mode: 1x1\n  Position: 1920,-1080\n\nOutput X\n  Position: "
         "0,0\n",
         {{"DP-1", 1920, -1080}, {"X", 0, 0}}},
        {"Output HDMI-A-1 'M'\n  Position: junk\n", {{"HDMI-A-1", 0, 0}}},
        {"Output -o 'odd'\n  Position: 1,1\n", {}},
        {"  Position: 5,5\nno outputs here\n", {}},
        {"", {}},
    };
    // A position belongs to the output line before it. The unreadable one leaves HDMI-A-1 at 0,0,
    // a position ahead of any output is dropped, and an output named "-o" is left out, as a name
    // starting with a dash could pass for an option.
    for (const auto& c : cases) {
        std::vector<std::tuple<std::string, int, int>> got;
        for (const auto& o : ParseSwayOutputs(c.text)) {
            got.emplace_back(o.name, o.x, o.y);
        }
        EXPECT_EQ(got, c.outputs) << c.text;
    }
}

}  // namespace
}  // namespace murello::linuxdesktop
