// Broken, lying and hostile inputs: each fails cleanly (no object, or Save fails and writes nothing).
#include <gtest/gtest.h>

#include <thread>

#include "Convert.h"

namespace fixtures {
namespace {

// Runs the whole call chain through Convert and checks that the result is a failure with no file
// at the output path. Convert reports written simply when out.bmp exists and does not remove it
// first, so a folder in which an earlier conversion succeeded cannot be reused here. With w left
// at 0, Convert skips Stretch.
void ExpectCleanFailure(const std::filesystem::path& source, const TempDir& dir, int w = 0, int h = 0) {
    const auto output = dir / "out.bmp";
    const Converted out = Convert(source, output, w, h);
    EXPECT_NE(out.saveResult, 0);
    EXPECT_FALSE(out.written);
    // The listing is not recursive: it looks for leftovers directly in the test's folder, beside
    // the output path, where an interrupted write could leave a partial file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
    }
}

// Packs pairs of value and byte count in little-endian order, so {60000, 2} becomes 60 EA and {54,
// 4} becomes 36 00 00 00. A value wider than its count loses its upper bytes. Counts must stay at
// 4 or below, because a shift by 32 or more is undefined for a 32-bit value.
Bytes Le(std::initializer_list<std::pair<std::uint32_t, int>> fields) {
    Bytes out;
    for (auto [v, n] : fields) {
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    return out;
}

// Convert does not stop when opening fails, so each case here also passes the null object on to
// the later calls, which must accept it and report failure.
TEST(BadInput, MissingEmptyFolderAndText) {
    TempDir dir;
    ExpectCleanFailure(dir / "missing.jpg", dir);
    WriteFile(dir / "empty.bmp", {});
    ExpectCleanFailure(dir / "empty.bmp", dir);
    const std::string text = "This is not a picture.\n";
    WriteFile(dir / "text.bmp", Bytes(text.begin(), text.end()));
    ExpectCleanFailure(dir / "text.bmp", dir);
    // A folder with a picture's extension exists on disk but has no bytes to read, so a bare
    // existence test would let it through.
    std::filesystem::create_directory(dir / "folder.gif");
    ExpectCleanFailure(dir / "folder.gif", dir);
    EXPECT_EQ(InitImageObject(nullptr, nullptr, -1, -1), nullptr);
}

// Headers that declare 60000 x 60000 (or 20000 x 20000) pixels are refused before anything is decoded;
// a 12000 x 12000 header within the budget fails on its missing data without a big allocation.
TEST(BadInput, HugeHeaders) {
    TempDir dir;
    // All three sizes fit the 16-bit fields of TGA, GIF and JPEG. At 60000 a side there are 3.6
    // billion pixels, whose byte count at 24 bits no longer fits 32 bits; at 20000 the 1.2 billion
    // bytes still do, so an overflow check alone would not refuse them.
    const std::uint32_t sizes[] = {60000, 20000, 12000};
    for (std::uint32_t n : sizes) {
        SCOPED_TRACE(n);
        // A 14-byte file header and a 40-byte info header, which is why the data offset is 54. The
        // signature is packed as one two-byte number whose low byte is B. The 4096 bytes added
        // below are less than one row: at 12000 pixels a row takes 36000 bytes.
        Bytes bmp = Le({{'B' | ('M' << 8), 2},
                        {0, 4},
                        {0, 4},
                        {54, 4},
                        {40, 4},
                        {n, 4},
                        {n, 4},
                        {1, 2},
                        {24, 2},
                        {0, 4},
                        {0, 4},
                        {0, 4},
                        {0, 4},
                        {0, 4},
                        {0, 4}});
        bmp.resize(bmp.size() + 4096, 0x55);
        WriteFile(dir / "huge.bmp", bmp);
        ExpectCleanFailure(dir / "huge.bmp", dir);
        // An uncompressed 24-bit Targa: 18 header bytes with no colour map. The 4096 bytes that
        // follow hold 1365 whole pixels, again less than a row at the smallest size.
        Bytes tga = Le({{0, 1},
                        {0, 1},
                        {2, 1},
                        {0, 2},
                        {0, 2},
                        {0, 1},
                        {0, 2},
                        {0, 2},
                        {n, 2},
                        {n, 2},
                        {24, 1},
                        {0, 1}});
        tga.resize(tga.size() + 4096, 0x11);
        WriteFile(dir / "huge.tga", tga);
        ExpectCleanFailure(dir / "huge.tga", dir);
        // The GIF is complete in structure, from the signature to the 0x3B trailer, but its one
        // data block has two bytes. At 3 bits for the first codes that is five codes at most, for
        // a frame of n x n pixels.
        Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
        const Bytes screen = Le({{n, 2}, {n, 2}, {0, 1}, {0, 1}, {0, 1}});
        gif.insert(gif.end(), screen.begin(), screen.end());
        const Bytes image = Le({{0x2C, 1},
                                {0, 2},
                                {0, 2},
                                {n, 2},
                                {n, 2},
                                {0, 1},
                                {2, 1},
                                {2, 1},
                                {0x4C01, 2},
                                {0, 1},
                                {0x3B, 1}});
        gif.insert(gif.end(), image.begin(), image.end());
        WriteFile(dir / "huge.gif", gif);
        ExpectCleanFailure(dir / "huge.gif", dir);
        // A real JPEG whose frame header is made to claim n x n (where the tools run).
        if (!ToolsAvailable()) {
            continue;
        }
        ASSERT_TRUE(fixtures::Run("gm convert -size 16x16 xc:red " + Quote(dir / "small.jpg")));
        Bytes jpeg = ReadFile(dir / "small.jpg");
        // Looks for the baseline frame marker FF C0, starting after the two-byte start marker. Two
        // length bytes and one precision byte follow it, so the height is at i + 5 and the width
        // at i + 7, both big-endian: 60000 is stored as EA 60. The loop bound keeps i + 8 inside
        // the file.
        for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
                jpeg[i + 5] = static_cast<std::uint8_t>(n >> 8);
                jpeg[i + 6] = static_cast<std::uint8_t>(n & 0xFF);
                jpeg[i + 7] = static_cast<std::uint8_t>(n >> 8);
                jpeg[i + 8] = static_cast<std::uint8_t>(n & 0xFF);
                break;
            }
        }
        WriteFile(dir / "huge.jpg", jpeg);
        ExpectCleanFailure(dir / "huge.jpg", dir);
        // Asking for a small target must not rescue the picture: the size claimed in the frame
        // header still has to make it fail.
        ExpectCleanFailure(dir / "huge.jpg", dir, 1920, 1080);
    }
}

// Every format cut short, at several points, fails instead of giving a partly grey picture.
TEST(BadInput, TruncatedFilesOfEveryFormat) {
    TempDir dir;
    const Indexed idx = MakeIndexed(64, 48, 200);
    const Picture rgb = MakeTrueColour(64, 48);
    const Picture smooth = MakeSmooth(64, 48);
    // Option sets with 8 bits take their pixels from idx and the others from rgb, so both are
    // passed each time. The finished bytes stay in memory, which lets each cut below start from
    // the whole file although the file on disk is overwritten.
    std::vector<std::pair<std::string, Bytes>> files = {
        {"a.bmp", EncodeBmp(idx, rgb, {.bits = 24})},
        {"b.bmp", EncodeBmp(idx, rgb, {.bits = 8, .compression = BmpCompression::Rle8})},
        {"c.bmp", EncodeBmp(idx, rgb, {.bits = 32})},
        {"d.pcx", EncodePcx(idx, rgb, 24)},
        {"e.pcx", EncodePcx(idx, rgb, 8)},
        {"f.tga", EncodeTga(idx, rgb, {.type = 2, .depth = 24})},
        {"g.tga", EncodeTga(idx, rgb, {.type = 10, .depth = 24})},
    };
    WriteFile(dir / "src.ppm", EncodePpm(rgb));
    WriteFile(dir / "smooth.ppm", EncodePpm(smooth));
    const std::pair<const char*, const char*> encoded[] = {
        {"h.gif", "gm convert SRC"},
        {"i.jpg", "gm convert SMOOTH"},
        {"j.jpg", "gm convert -interlace Line SMOOTH"},
        {"k.tif", "gm convert -compress LZW SRC"},
        {"l.tif", "gm convert -compress None SRC"},
    };
    // The tools' formats where they run (elsewhere the cross check cuts none, so the formats of our own
    // writers still go through every cut below).
    for (auto [name, command] : encoded) {
        if (!ToolsAvailable()) {
            break;
        }
        std::string c = command;
        // Swaps the placeholder for a quoted path: "gm convert SRC" becomes the same command with
        // the path of src.ppm in single quotes. The length is 3 for SRC and 6 for SMOOTH. The
        // arguments are evaluated before replace changes c, so each find still sees the template.
        c.replace(c.find(c.find("SRC") != std::string::npos ? "SRC" : "SMOOTH"),
                  c.find("SRC") != std::string::npos ? 3 : 6,
                  Quote(dir / (c.find("SRC") != std::string::npos ? "src.ppm" : "smooth.ppm")));
        ASSERT_TRUE(fixtures::Run(c + " " + Quote(dir / name))) << c;
        files.emplace_back(name, ReadFile(dir / name));
    }
    for (const auto& [name, bytes] : files) {
        for (double keep : {0.6, 0.3}) {
            SCOPED_TRACE(name + " cut to " + std::to_string(keep));
            // The cast drops the fraction. The 64 x 48 a.bmp has 54 + 9216 = 9270 bytes, so
            // keeping 0.6 leaves about 5562: the headers are whole and the lower part of the pixel
            // data in file order is there, but the rest is gone.
            Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * keep));
            WriteFile(dir / name, cut);
            ExpectCleanFailure(dir / name, dir);
        }
        SCOPED_TRACE(name + " cut to its first 20 bytes");
        // Twenty bytes end inside the BMP and PCX headers, while a Targa keeps its 18-byte header
        // and two bytes of data. Each encoded file must have at least 20 bytes for this range to
        // be valid.
        WriteFile(dir / name, Bytes(bytes.begin(), bytes.begin() + 20));
        ExpectCleanFailure(dir / name, dir);
    }
}

TEST(BadInput, NameThatLiesIsReadByContent) {
    TempDir dir;
    const Picture rgb = MakeTrueColour(20, 10);
    // The empty Indexed is enough here, because EncodeBmp takes size and pixels from the picture
    // when bits is above 8.
    WriteFile(dir / "bmp.tga", EncodeBmp({}, rgb, {.bits = 24}));
    const Converted out = Convert(dir / "bmp.tga", dir / "out.bmp");
    EXPECT_EQ(out.saveResult, 0);
    EXPECT_EQ(MaxDifference(out.picture, rgb), 0);
    // File names are never read as GraphicsMagick syntax (frame ranges, format prefixes).
    WriteFile(dir / "tga:x[1-5].bmp", EncodeBmp({}, rgb, {.bits = 24}));
    const Converted odd = Convert(dir / "tga:x[1-5].bmp", dir / "odd.bmp");
    EXPECT_EQ(odd.saveResult, 0);
    EXPECT_EQ(MaxDifference(odd.picture, rgb), 0);
}

// The API's contract: null objects, wrong depths, bad sizes and bad targets fail without side effects.
TEST(Api, RejectsWhatItCannotDo) {
    TempDir dir;
    const Picture rgb = MakeTrueColour(20, 10);
    WriteFile(dir / "in.bmp", EncodeBmp({}, rgb, {.bits = 24}));
    // Calls with a null object: the operations return a nonzero code, the size queries return 0,
    // and DeleteImageObject must simply return.
    EXPECT_NE(ChangeImageFormat(nullptr, 24), 0);
    EXPECT_EQ(GetWidth(nullptr), 0);
    EXPECT_EQ(GetHeight(nullptr), 0);
    EXPECT_NE(Stretch(nullptr, 10, 10), 0);
    EXPECT_NE(Save(nullptr, Utf8(dir / "x.bmp").c_str(), -1), 0);
    DeleteImageObject(nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.bmp"));

    void* image = InitImageObject(Utf8(dir / "in.bmp").c_str(), nullptr, -1, -1);
    ASSERT_NE(image, nullptr);
    // One object goes through all the refused calls that follow, so a call that half applied its
    // change would show up in the final Save.
    for (int depth : {0, 8, 16, 32, -1}) {
        EXPECT_NE(ChangeImageFormat(image, depth), 0) << depth;
    }
    EXPECT_EQ(ChangeImageFormat(image, 24), 0);
    // Covers a zero in either dimension, a negative width and a size of ten billion pixels, which
    // does not fit a 32-bit count.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {100000, 100000}}) {
        EXPECT_NE(Stretch(image, w, h), 0) << w << "x" << h;
    }
    EXPECT_NE(Save(image, Utf8(dir / "x.bmp").c_str(), 0), 0);
    // Save must not create a missing parent folder, and the next call checks that an existing
    // folder is refused as a target.
    EXPECT_NE(Save(image, Utf8(dir / "no-such-folder" / "x.bmp").c_str(), -1), 0);
    EXPECT_NE(Save(image, Utf8(dir.path()).c_str(), -1), 0);
    EXPECT_EQ(Save(image, Utf8(dir / "x.bmp").c_str(), -1), 0);  // failed calls changed nothing
    DeleteImageObject(image);
    // The file is read after the object is gone and must match exactly, which shows that neither
    // the refused depths nor the refused sizes altered the pixels.
    EXPECT_EQ(MaxDifference(ReadOutputBmp(dir / "x.bmp", nullptr), rgb), 0);
}

// A failed Save leaves a file already at the path as it was.
TEST(Api, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    const Bytes old = {'o', 'l', 'd'};
    WriteFile(dir / "out.bmp", old);
    Bytes cut = EncodeBmp({}, MakeTrueColour(30, 30), {.bits = 24});
    // Half of the 2814 bytes leaves the header intact and the rows incomplete. ExpectCleanFailure
    // does not suit this test: the old file is at the output path, so written would be true.
    cut.resize(cut.size() / 2);
    WriteFile(dir / "cut.bmp", cut);
    const Converted out = Convert(dir / "cut.bmp", dir / "out.bmp");
    EXPECT_NE(out.saveResult, 0);
    EXPECT_EQ(ReadFile(dir / "out.bmp"), old);
}

// The file is written while its rows are made, in whichever order the picture stores them, over several
// writes: every row lands in its place (the whole picture comes out exact, and both orders give the same
// bitmap), a second Save writes the same bytes again, and a save that fails half-way leaves nothing
// beside the old file.
TEST(Api, AFileWrittenAsItsRowsAreMadeIsTheWholeBitmap) {
    TempDir dir;
    const Picture smooth = MakeSmooth(700, 900);
    WriteFile(dir / "bottom-up.bmp", EncodeBmp({}, smooth, {.bits = 24}));
    WriteFile(dir / "top-down.tga", EncodeTga({}, smooth, {.type = 2, .depth = 24, .topDown = true}));
    for (auto [w, h] : {std::pair{0, 0}, {333, 437}, {1001, 1300}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        std::vector<Picture> made;
        for (const char* name : {"bottom-up.bmp", "top-down.tga"}) {
            void* image = InitImageObject(Utf8(dir / name).c_str(), nullptr, -1, -1);
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(ChangeImageFormat(image, 24), 0);
            if (w > 0) {
                ASSERT_EQ(Stretch(image, w, h), 0);
            }
            EXPECT_EQ(Save(image, Utf8(dir / "first.bmp").c_str(), -1), 0);
            EXPECT_EQ(Save(image, Utf8(dir / "again.bmp").c_str(), -1), 0);
            DeleteImageObject(image);
            EXPECT_EQ(ReadFile(dir / "first.bmp"), ReadFile(dir / "again.bmp")) << name;
            std::string error;
            made.push_back(ReadOutputBmp(dir / "first.bmp", &error));
            EXPECT_EQ(error, "") << name;
        }
        if (w == 0) {
            EXPECT_EQ(MaxDifference(made[0], smooth), 0);
        } else {
            EXPECT_GE(Psnr(made[0], MakeSmooth(w, h)), 35.0);
        }
        // The vertical sums run over the rows in the other order: at most a rounding apart.
        EXPECT_LE(MaxDifference(made[0], made[1]), 1);
    }
    Bytes cut = ReadFile(dir / "top-down.tga");
    cut.resize(cut.size() * 3 / 4);
    WriteFile(dir / "cut.tga", cut);
    const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_NE(Convert(dir / "cut.tga", dir / "first.bmp", 333, 437).saveResult, 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
}

// Callers may pass an upper-cased path; on a case-sensitive file system the file is still found.
TEST(Api, FindsAnUpperCasedPath) {
    TempDir dir;
    std::filesystem::create_directory(dir / "Pics");
    const Picture rgb = MakeTrueColour(9, 7);
    WriteFile(dir / "Pics" / "holiday.bmp", EncodeBmp({}, rgb, {.bits = 24}));
    // Both the folder and the file name differ in case from what is on disk, so matching just the
    // last part of the path is not enough.
    const Converted out = Convert(dir / "PICS" / "HOLIDAY.BMP", dir / "out.bmp");
    EXPECT_EQ(out.saveResult, 0);
    EXPECT_EQ(MaxDifference(out.picture, rgb), 0);
}

// Resampling: exact size, flat stays flat, a single pixel fills an enlarged picture, fine detail
// averages out instead of aliasing.
TEST(Resample, SizesAndFilterQuality) {
    TempDir dir;
    Picture flat{50, 40, std::vector<Rgb>(2000, Rgb{200, 30, 90})};
    WriteFile(dir / "flat.bmp", EncodeBmp({}, flat, {.bits = 24}));
    // The sizes enlarge both ways, shrink both ways, and reduce one dimension to a single pixel
    // while the other stays. A difference of 0 means the filter weights must add up to exactly one
    // after rounding, at the edges too; a small bias would shift a flat colour.
    for (auto [w, h] : {std::pair{123, 77}, {13, 9}, {50, 1}, {1, 40}}) {
        const Converted out = Convert(dir / "flat.bmp", dir / "out.bmp", w, h);
        ASSERT_EQ(out.picture.width, w);
        ASSERT_EQ(out.picture.height, h);
        EXPECT_EQ(
            MaxDifference(out.picture,
                          Picture{w, h, std::vector<Rgb>(static_cast<std::size_t>(w) * h, Rgb{200, 30, 90})}),
            0);
    }
    WriteFile(dir / "one.bmp", EncodeBmp({}, Picture{1, 1, {Rgb{10, 20, 30}}}, {.bits = 24}));
    // With one source pixel a filter has no neighbours to read, so the samples it wants outside
    // the picture must resolve to that pixel.
    const Converted big = Convert(dir / "one.bmp", dir / "out.bmp", 599, 599);
    EXPECT_EQ(MaxDifference(big.picture, Picture{599, 599, std::vector<Rgb>(599 * 599, Rgb{10, 20, 30})}), 0);

    Picture checker{64, 64, {}};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Black and white alternate, so the mean is 127.5. Going from 64 to 21 merges about
            // three source pixels a side, which should land within 12 of 128; picking single
            // pixels would give 0 or 255, some 127 away.
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            checker.pixels.push_back({v, v, v});
        }
    }
    WriteFile(dir / "checker.bmp", EncodeBmp({}, checker, {.bits = 24}));
    const Converted half = Convert(dir / "checker.bmp", dir / "out.bmp", 21, 21);
    EXPECT_LE(MaxDifference(half.picture, Picture{21, 21, std::vector<Rgb>(441, Rgb{128, 128, 128})}), 12);

    WriteFile(dir / "smooth.bmp", EncodeBmp({}, MakeSmooth(40, 30), {.bits = 24}));
    const Converted up = Convert(dir / "smooth.bmp", dir / "out.bmp", 400, 300);
    // The ramp can be generated at any size, so the larger one serves as the ideal result. 30 dB
    // corresponds to a root mean square error of about 8 levels.
    EXPECT_GE(Psnr(up.picture, MakeSmooth(400, 300)), 30.0);
}

// Objects on several threads at once (GraphicsMagick is set up once, whichever thread comes first).
TEST(Api, ConvertsOnSeveralThreads) {
    TempDir dir;
    const Picture rgb = MakeTrueColour(40, 30);
    WriteFile(dir / "a.tga", EncodeTga({}, rgb, {.type = 10, .depth = 24}));
    WriteFile(dir / "b.pcx", EncodePcx({}, rgb, 24));
    // An LZW TIFF where the tools run, else an uncompressed one of our own.
    if (!fixtures::Run("gm convert " + Quote(dir / "b.pcx") + " -compress LZW " + Quote(dir / "c.tif"))) {
        // A failed command is accepted only where the tools are absent; where they run, it fails
        // the test instead of quietly using the fallback.
        ASSERT_FALSE(ToolsAvailable());
        Bytes strip;
        for (const Rgb& c : rgb.pixels) {
            strip.insert(strip.end(), {c.r, c.g, c.b});
        }
        WriteFile(dir / "c.tif", EncodeTiff({.width = 40, .height = 30}, strip));
    }
    // a.tga is listed twice so that two threads read the same file at once. The output names carry
    // the thread's number, so no two threads write to one path.
    const char* names[] = {"a.tga", "b.pcx", "c.tif", "a.tga"};
    // Each thread writes its own element, so no lock is needed, and the main thread reads them
    // after the joins. A value of -1 would mean that a thread stored no result.
    int differences[4] = {-1, -1, -1, -1};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // i is captured by value because the loop changes it while threads run. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            const Converted out = Convert(dir / names[i], dir / ("out" + std::to_string(i) + ".bmp"));
            differences[i] = MaxDifference(out.picture, rgb);
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (int d : differences) {
        EXPECT_EQ(d, 0);
    }
}

}  // namespace
}  // namespace fixtures
