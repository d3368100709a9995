// The composite path of a picture per monitor on the desktop it runs in, for the end-to-end check under
// Wine (whose desktop has one monitor): the screen's left half red and its right half blue, as the
// pictures of two monitors side by side. Prints the composite's path; exit status 1 when not shown.
//   CompositeProbe FOLDER   (the pictures go to FOLDER\Wallpaper, the composite beside it)
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/win32/base/WideText.h"
#include "platform/win32/desktop/Win32DesktopWallpaper.h"
#include "platform/win32/profile/Win32RegistryHive.h"
#include "tests/fakes/BmpFixture.h"

int wmain(int argc, wchar_t** argv) {
    using namespace murello;
    if (argc != 2) {
        std::fprintf(stderr, "usage: CompositeProbe FOLDER\n");
        return 2;
    }
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / L"Wallpaper";
    std::filesystem::create_directories(folder);
    const auto picture = [&](const wchar_t* name, fixtures::Rgb colour) {
        const auto bytes = fixtures::MakeBmp(width / 2, height, [colour](int, int) { return colour; });
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return win32::Utf8((folder / name).wstring());
    };
    const std::string left = picture(L"1-A.bmp", {230, 20, 20});
    const std::string right = picture(L"2-B.bmp", {20, 20, 230});
    win32::Win32RegistryHive hive;
    win32::Win32DesktopWallpaper desktop(hive);
    if (!desktop.SetSpannedComposite(
            0, {{{0, 0, width / 2, height}, left}, {{width / 2, 0, width / 2 * 2, height}, right}})) {
        std::fprintf(stderr, "CompositeProbe: the composite was not shown\n");
        return 1;
    }
    wchar_t shown[MAX_PATH] = {};
    SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, shown, 0);
    std::printf("%s\n", win32::Utf8(shown).c_str());
    return 0;
}
