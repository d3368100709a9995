// Windows only: the library sets COM up per call on the calling thread and undoes only what it did, so a
// thread in either apartment model, or none, can call it (the worker thread does).
#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "Convert.h"

namespace fixtures {
namespace {

// An RLE8 bitmap: the direct reader leaves it to WIC.
void WriteWicPicture(const TempDir& dir, Picture& shown) {
    const Indexed idx = MakeIndexed(24, 16, 40);
    shown = idx.ToPicture();
    WriteFile(dir / "rle.bmp", EncodeBmp(idx, shown, {.bits = 8, .compression = BmpCompression::Rle8}));
}

TEST(Com, AnyApartmentModelOrNoneCanCall) {
    TempDir dir;
    Picture shown;
    WriteWicPicture(dir, shown);
    for (DWORD model : {DWORD{COINIT_APARTMENTTHREADED}, DWORD{COINIT_MULTITHREADED}, DWORD{0xFFFF}}) {
        SCOPED_TRACE(model);
        int difference = -1;
        HRESULT after = E_FAIL;
        std::thread([&] {
            const bool own = model != 0xFFFF;
            if (own) {
                ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, model)));
            }
            const Converted out = Convert(dir / "rle.bmp", dir / "out.bmp", 12, 8);
            difference = out.saveResult == 0 ? 0 : 1000;
            // S_FALSE: COM is still set up as the thread had it; S_OK: the library left none behind.
            after = ::CoInitializeEx(nullptr, model == 0xFFFF ? DWORD{COINIT_MULTITHREADED} : model);
            ::CoUninitialize();
            if (own) {
                ::CoUninitialize();
            }
        }).join();
        EXPECT_EQ(difference, 0);
        EXPECT_EQ(after, model == 0xFFFF ? S_OK : S_FALSE);
    }
    const Converted full = Convert(dir / "rle.bmp", dir / "full.bmp");
    EXPECT_EQ(MaxDifference(full.picture, shown), 0);
}

}  // namespace
}  // namespace fixtures
