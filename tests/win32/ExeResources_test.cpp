// What Murello.exe carries: the shared description's dialogs, menu, strings and pictures, the manifest
// and the version, as the built program holds them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/Handles.h"
#include "platform/win32/base/WideText.h"
#include "res/Resources.h"

namespace murello::win32 {
namespace {

// Each test loads the program anew and lets it go afterwards. Resource copies the bytes out, so
// the strings it returns do not depend on the module staying loaded.
class ExeResources : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loaded as data, the program is only mapped: none of its code runs and its imports are
        // not resolved, yet the resource functions accept the handle.
        module = LoadLibraryExW(Wide(MURELLO_EXE).c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A fatal failure here skips the test body but not TearDown, which is why that checks for
        // null.
        ASSERT_NE(module, nullptr) << MURELLO_EXE;
    }
    void TearDown() override {
        if (module != nullptr) {
            FreeLibrary(module);
        }
    }
    std::string Resource(const wchar_t* type, int id) const {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
        // A missing resource comes back as an empty string, so callers check the size before they
        // read at an offset.
        if (found == nullptr) {
            return {};
        }
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        // The size is passed on because resources hold zero bytes, at which a plain C string would
        // end.
        return std::string(data, SizeofResource(module, found));
    }
    HMODULE module = nullptr;
};

// Copies the bytes because an offset need not be aligned for T. It checks no bounds: offset plus
// the size of T must lie within data.
template <typename T>
T At(const std::string& data, std::size_t offset) {
    T value{};
    std::memcpy(&value, data.data() + offset, sizeof value);
    return value;
}

TEST_F(ExeResources, DialogsHaveTheDescriptionsSizeStyleAndControls) {
    for (const res::DialogTemplate* dialog : res::kDialogs) {
        const std::string data = Resource(RT_DIALOG, dialog->id);
        // The last field read below is the two-byte height at offset 24, so 26 bytes are needed.
        ASSERT_GE(data.size(), 26u) << dialog->id;
        EXPECT_EQ(At<WORD>(data, 2), 0xFFFF);  // the extended form
        EXPECT_EQ(At<DWORD>(data, 12), dialog->style);
        EXPECT_EQ(At<WORD>(data, 16), dialog->controls.size());
        EXPECT_EQ(At<short>(data, 22), dialog->cx);
        EXPECT_EQ(At<short>(data, 24), dialog->cy);
    }
}

// The items of one popup, submenus included, as the description lists them.
void ExpectMenu(HMENU popup, const res::MenuItem* items, std::size_t count) {
    // A mismatch ends only this call; the caller goes on with its next item.
    ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const res::MenuItem& item = items[i];
        const UINT at = static_cast<UINT>(i);
        wchar_t text[64] = {};
        // Looked up by position, since separators and submenus have no command id to find them by.
        GetMenuStringW(popup, at, text, 64, MF_BYPOSITION);
        EXPECT_EQ(Utf8(text), item.text);
        // Submenus come first: GetMenuItemID gives -1 for them, so they can only be compared by
        // their own items.
        if (item.popup != nullptr) {
            HMENU sub = GetSubMenu(popup, static_cast<int>(i));
            ASSERT_NE(sub, nullptr) << item.text;
            ExpectMenu(sub, item.popup, item.popupCount);
        } else if (item.separator) {
            EXPECT_NE(GetMenuState(popup, at, MF_BYPOSITION) & MF_SEPARATOR, 0u);
        } else {
            EXPECT_EQ(GetMenuItemID(popup, static_cast<int>(i)), static_cast<UINT>(item.command))
                << item.text;
        }
    }
}

TEST_F(ExeResources, MenuAndStringsAreTheDescriptions) {
    const UniqueMenu menu(LoadMenuW(module, MAKEINTRESOURCEW(res::IDR_TRAYMENU)));
    ASSERT_TRUE(menu);
    // The loaded menu is a bar whose first entry is the popup; the description starts one level
    // below. The popup belongs to the bar and goes with it.
    HMENU popup = GetSubMenu(menu.get(), 0);
    ASSERT_NE(popup, nullptr);
    ExpectMenu(popup, res::kTrayMenu.items.data(), res::kTrayMenu.items.size());
    for (const res::StringResource& string : res::kStrings) {
        wchar_t text[64] = {};
        LoadStringW(module, static_cast<UINT>(string.id), text, 64);
        EXPECT_EQ(Utf8(text), string.text);
    }
}

TEST_F(ExeResources, IconAndBitmapHaveTheirSizes) {
    std::string group = Resource(RT_GROUP_ICON, res::IDI_MAINICON);
    ASSERT_GE(group.size(), 6u);
    const WORD count = At<WORD>(group, 4);
    // Equal counts keep the index into the description's images in range below.
    ASSERT_EQ(count, res::kMainIcon.images.size());
    for (WORD i = 0; i < count; ++i) {
        // A 6-byte header is followed by 14-byte entries, so the third image starts at 6 + 28 =
        // 34.
        const std::size_t entry = 6 + 14u * i;
        const res::IconImage& image = res::kMainIcon.images[i];
        EXPECT_EQ(At<BYTE>(group, entry), image.size % 256) << i;  // 0 stands for 256
        // The colour count fits a byte only for small palettes: 16 at 4 bits, otherwise 0.
        EXPECT_EQ(At<BYTE>(group, entry + 2), image.bitsPerPixel == 4 ? 16 : 0) << i;
        EXPECT_EQ(At<WORD>(group, entry + 6), image.bitsPerPixel) << i;
    }
    // For each size Windows picks an image drawn at that size (not one stretched from a smaller one), in
    // full colour, and can make an icon of it (the 256 px one is PNG).
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        auto* directory = reinterpret_cast<BYTE*>(group.data());
        // The result is an icon's resource id, not its place in the group, so the loop below looks
        // for the entry that carries it.
        const int picked = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        // Stays -1 if no entry has the picked id, which fails both checks.
        int pickedSize = -1;
        int pickedBits = -1;
        for (WORD i = 0; i < count; ++i) {
            const std::size_t entry = 6 + 14u * i;
            if (At<WORD>(group, entry + 12) == picked) {
                pickedSize = At<BYTE>(group, entry) == 0 ? 256 : At<BYTE>(group, entry);
                pickedBits = At<WORD>(group, entry + 6);
            }
        }
        EXPECT_EQ(pickedSize, size);
        EXPECT_EQ(pickedBits, 32) << size;
        const UniqueIcon icon(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(res::IDI_MAINICON),
                                                            IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
        EXPECT_NE(icon.get(), nullptr) << size;
    }

    const std::string bitmap = Resource(RT_BITMAP, res::IDB_PICTURE);
    // A bitmap resource has no file header and starts at the info header; its bit count at offset
    // 14 ends at byte 16.
    ASSERT_GE(bitmap.size(), 16u);
    EXPECT_EQ(At<LONG>(bitmap, 4), res::kPicture.width);
    EXPECT_EQ(At<LONG>(bitmap, 8), res::kPicture.height);
    EXPECT_EQ(At<WORD>(bitmap, 14), res::kPicture.bitsPerPixel);
}

TEST_F(ExeResources, ManifestAndVersion) {
    // Windows looks for a program's own manifest under id 1.
    const std::string manifest = Resource(RT_MANIFEST, 1);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);

    const std::string version = Resource(RT_VERSION, 1);
    ASSERT_FALSE(version.empty());
    // The fixed part: 1.4.0.0.
    const std::size_t fixed = version.find(std::string("\xBD\x04\xEF\xFE", 4));
    // The four bytes are the signature 0xFEEF04BD in little-endian order; the version fields are
    // read relative to it.
    ASSERT_NE(fixed, std::string::npos);
    // MAKELONG takes the low word first, so 1.4 is 0x00010004.
    EXPECT_EQ(At<DWORD>(version, fixed + 8), MAKELONG(4, 1));
    EXPECT_EQ(At<DWORD>(version, fixed + 12), 0u);
    // The texts, in UTF-16: "1.400", as the About box shows it.
    const std::wstring wide(reinterpret_cast<const wchar_t*>(version.data()), version.size() / 2);
    EXPECT_NE(wide.find(L"FileVersion"), std::wstring::npos);
    // The length of 6 takes in the closing zero, so a longer text such as "1.4001" does not match.
    EXPECT_NE(wide.find(std::wstring(L"1.400\0", 6)), std::wstring::npos);
}

}  // namespace
}  // namespace murello::win32
