#include "platform/linux/base/LoadedGravlet.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/fakes/BmpFixture.h"
#include "tests/linux/base/TempDir.h"

namespace murello::linuxbase {
namespace {

// Whether a library is mapped in this process, without loading it.
bool Mapped(const char* name) {
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        ::dlclose(handle);
    }
    return handle != nullptr;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An uncompressed 24-bit Targa of 8x4 red pixels: read by the library's own decoder, no codec of the
// platform's (those it opens at run time, GraphicsMagick and libtiff, stay loaded once used).
std::vector<std::uint8_t> RedTga() {
    std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 4, 0, 24, 0x20};
    for (int i = 0; i < 8 * 4; ++i) {
        bytes.insert(bytes.end(), {0, 0, 255});
    }
    return bytes;
}

// Converts path to a 4x2 bitmap at output with library; true when written.
bool Convert(ImageLibrary& library, const std::string& path, const std::string& output) {
    ImageObject image = library.InitImageObject(path.c_str(), nullptr, -1, -1);
    const bool done = image != nullptr && library.ChangeImageFormat(image, 24) == 0 &&
                      library.GetWidth(image) == 8 && library.Stretch(image, 4, 2) == 0 &&
                      library.Save(image, output.c_str(), -1) == 0;
    library.DeleteImageObject(image);
    return done;
}

// The test program links no image library: what is mapped is what Open mapped.
TEST(LoadedGravlet, ConvertsAndUnmapsTheLibraryAndItsCodecsWhenClosed) {
    testing::TempDir dir;
    Write(dir / "red.tga", RedTga());
    ASSERT_FALSE(Mapped(MURELLO_TEST_GRAVLET));
    ASSERT_FALSE(Mapped("libjpeg.so.62"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string why;
        std::unique_ptr<LoadedGravlet> library = LoadedGravlet::Open(MURELLO_TEST_GRAVLET, &why);
        ASSERT_TRUE(library) << why;
        EXPECT_TRUE(Mapped("libjpeg.so.62"));
        const std::string output = dir / ("out" + std::to_string(round) + ".bmp");
        EXPECT_TRUE(Convert(*library, dir / "red.tga", output));
        std::ifstream written(output, std::ios::binary | std::ios::ate);
        EXPECT_EQ(written.tellg(), 54 + 2 * 12);  // 4x2, rows of 12 bytes
        EXPECT_EQ(library->InitImageObject((dir / "none.bmp").c_str(), nullptr, -1, -1), nullptr);
        library.reset();
        EXPECT_FALSE(Mapped(MURELLO_TEST_GRAVLET));
        EXPECT_FALSE(Mapped("libjpeg.so.62"));
    }
    // A picture for the platform's fallback decoder, GraphicsMagick, whose set-up is made again by each
    // opening of the library.
    Write(dir / "blue.bmp", fixtures::MakeBmp(8, 4, [](int, int) { return fixtures::Rgb{0, 0, 255}; }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string why;
        std::unique_ptr<LoadedGravlet> library = LoadedGravlet::Open(MURELLO_TEST_GRAVLET, &why);
        ASSERT_TRUE(library) << why;
        EXPECT_TRUE(Convert(*library, dir / "blue.bmp", dir / "blue-out.bmp"));
    }
}

TEST(LoadedGravlet, ALibraryThatCannotServeSaysWhy) {
    testing::TempDir dir;
    const std::string notElf = dir / "libgravlet.so";
    std::ofstream(notElf) << "not a library\n";
    struct Case {
        std::string path;
        std::string said;  // a part of the reason
    };
    const Case cases[] = {
        {dir / "missing/libgravlet.so", "missing/libgravlet.so"},
        {notElf, notElf},
        // A real library, but not this one.
        {"libz.so.1", "libz.so.1 has no InitImageObject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_FALSE(LoadedGravlet::Open(c.path, &why));
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace murello::linuxbase
