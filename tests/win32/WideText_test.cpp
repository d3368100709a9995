#include "platform/win32/base/WideText.h"

#include <gtest/gtest.h>

#include "platform/win32/ui/Win32TrayIcon.h"
#include "shell/CTrayFrame.h"
#include "tests/win32/Win32Fixtures.h"

namespace murello::win32 {
namespace {

using testing::kMixedText;

TEST(WideText, Utf8AndUtf16RoundTripZerosIncluded) {
    const std::wstring wide = Wide(kMixedText);
    EXPECT_EQ(wide, L"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600");
    EXPECT_EQ(Utf8(wide), kMixedText);
    const std::string withZeros("a\0b\0", 4);
    EXPECT_EQ(Wide(withZeros), std::wstring(L"a\0b\0", 4));
    EXPECT_EQ(Utf8(std::wstring(L"a\0b\0", 4)), withZeros);
    // Broken input is replaced, never cut short or crashed on.
    EXPECT_EQ(Wide("a\xFF"
                   "b"),
              L"a\uFFFDb");
    EXPECT_EQ(Utf8(std::wstring(L"a\xD800"
                                L"b")),
              "a\xEF\xBF\xBD"
              "b");
}

// The core cuts the tip to 63 characters; the record holds 63 UTF-16 units, so a character outside the
// basic plane (two units) must not be split at the end.
TEST(WideText, TheTrayTipKeepsWholeCharactersInItsSixtyThreeUnits) {
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::string tip62 = std::string(kTipPrefix) + std::string(50, 'x');  // 62 units
    struct Case {
        std::string tip;
        std::wstring expected;
    };
    const Case cases[] = {
        {std::string(63, 'a'), std::wstring(63, L'a')},
        {std::string(70, 'a'), std::wstring(63, L'a')},
        {tip62 + smile, Wide(tip62)},  // the pair would need units 63 and 64
        {tip62.substr(0, 61) + smile, Wide(tip62.substr(0, 61) + smile)},
        {"Wallpaper - \xC3\xA9t\xC3\xA9.jpg", L"Wallpaper - \u00e9t\u00e9.jpg"},
    };
    for (const Case& c : cases) {
        const std::wstring text = TrayTipText(CutTip(c.tip));
        EXPECT_EQ(text, c.expected) << c.tip;
        EXPECT_LE(text.size(), 63u);
    }
}

}  // namespace
}  // namespace murello::win32
