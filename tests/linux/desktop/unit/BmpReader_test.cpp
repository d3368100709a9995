/*
 * Exercises the BMP code in both directions on small pictures built by the shared fixture, whose
 * pattern gives the expected colour at a given x and y. DecodeBmp turns bytes into packed RGB,
 * EncodeBmp turns them back, and MappedBmp hands out rows still lying in the file. Well-formed
 * bitmaps must give the pattern back in both row orders. Spoiled ones must be refused with an
 * error text. The mapped tests need real files, so their fixture keeps a scratch directory for as
 * long as one test runs.
 */
#include "platform/linux/desktop/BmpReader.h"
#include "platform/linux/desktop/MappedBmp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "BmpFixture.h"

namespace murello::linuxdesktop {
namespace {

using test::MakeBmp;
using test::Pattern;
using test::Rgb;

// An ASSERT in a void helper returns from the helper alone, so the calling test carries on after a
// mismatch here. The size checks come first because the loops index img.rgb by w and h.
void ExpectPattern(const RgbImage& img, int w, int h) {
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Decoded rows are packed without padding, top row first, three bytes a pixel: with w
            // = 5, pixel (2, 1) starts at (1 * 5 + 2) * 3 = 21.
            const std::uint8_t* p = &img.rgb[static_cast<std::size_t>((y * w + x) * 3)];
            ASSERT_EQ((Rgb{p[0], p[1], p[2]}), Pattern(x, y)) << x << "," << y;
        }
    }
}

TEST(BmpReader, ReadsBothRowOrdersAndEveryPadding) {
    // Widths 1..4 cover the four padding amounts.
    for (int w = 1; w <= 5; ++w) {
        // Bottom-up files keep the last row first, yet both orders must decode to the same
        // top-down picture.
        for (bool bottomUp : {true, false}) {
            RgbImage img;
            std::string error;
            auto file = MakeBmp(w, 3, Pattern, bottomUp);
            ASSERT_TRUE(DecodeBmp(file, img, error)) << error;
            ExpectPattern(img, w, 3);
        }
    }
}

TEST(BmpReader, WritesTheBitmapsItReads) {
    for (int w = 1; w <= 5; ++w) {
        RgbImage img;
        img.width = w;
        img.height = 3;
        // The pixels are appended row by row from the top, which is the order ExpectPattern
        // indexes them in.
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < w; ++x) {
                const Rgb p = Pattern(x, y);
                img.rgb.insert(img.rgb.end(), {p.r, p.g, p.b});
            }
        }
        const std::string text = EncodeBmp(img);
        const std::vector<std::uint8_t> written(text.begin(), text.end());
        const auto expected = MakeBmp(w, 3, Pattern);
        // Equal sizes show that the row padding was counted: at width 3 a row holds 9 bytes and
        // takes 12.
        ASSERT_EQ(written.size(), expected.size()) << w;
        // The 54 bytes are the 14-byte file header and the 40-byte info header. The pixels are
        // checked by decoding them again below.
        EXPECT_TRUE(std::equal(written.begin(), written.begin() + 54, expected.begin()))
            << "header, width " << w;
        RgbImage back;
        std::string error;
        ASSERT_TRUE(DecodeBmp(written, back, error)) << error;
        ExpectPattern(back, w, 3);
    }
}

// Stores v lowest byte first, as BMP fields are laid out, so 0xfffffffc becomes fc ff ff ff. There
// is no bounds check: at + 4 must not exceed the size of the file.
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

TEST(BmpReader, RefusesWhatItDoesNotRead) {
    const auto good = MakeBmp(4, 4, Pattern);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // Offsets follow the BMP headers: 10 is the pixel offset, 14 the info header size, 18 the
    // width, 22 the height, 26 the planes, 28 the bits per pixel and 30 the compression. The width
    // 0xfffffffc reads as -4. A negative height merely means top-down rows, but 0x80000000 has no
    // positive counterpart in 32 bits.
    const Case cases[] = {
        {"empty", [](auto& f) { f.clear(); }},
        {"signature", [](auto& f) { f[0] = 'X'; }},
        {"8-bit", [](auto& f) { f[28] = 8; }},
        {"32-bit", [](auto& f) { f[28] = 32; }},
        {"RLE", [](auto& f) { Put32(f, 30, 1); }},
        {"bitfields", [](auto& f) { Put32(f, 30, 3); }},
        {"two planes", [](auto& f) { f[26] = 2; }},
        {"core header", [](auto& f) { Put32(f, 14, 12); }},
        {"zero width", [](auto& f) { Put32(f, 18, 0); }},
        {"negative width", [](auto& f) { Put32(f, 18, 0xfffffffcu); }},
        {"zero height", [](auto& f) { Put32(f, 22, 0); }},
        {"most negative height", [](auto& f) { Put32(f, 22, 0x80000000u); }},
        {"truncated pixels", [](auto& f) { f.resize(f.size() - 1); }},
        {"offset past end", [](auto& f) { Put32(f, 10, 0xffffff00u); }},
        {"offset inside header", [](auto& f) { Put32(f, 10, 20); }},
        {"huge dimensions",
         [](auto& f) {
             // The pixel bytes would be about 1.4e19, more than a signed 64-bit number holds, so a
             // size computed carelessly could wrap and look small enough.
             Put32(f, 18, 0x7fffffff);
             Put32(f, 22, 0x7fffffff);
         }},
        {"header size past end", [](auto& f) { Put32(f, 14, 0xfffffff0u); }},
    };
    for (const auto& c : cases) {
        // A fresh copy per case keeps one spoiled field from hiding the effect of the next.
        auto file = good;
        c.spoil(file);
        RgbImage img;
        std::string error;
        EXPECT_FALSE(DecodeBmp(file, img, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(BmpReader, MissingFileIsAnError) {
    RgbImage img;
    std::string error;
    EXPECT_FALSE(ReadBmpFile("/nonexistent/dir/X.BMP", img, error));
    // The message has to name the path, so that whoever reads it knows which file failed.
    EXPECT_NE(error.find("/nonexistent/dir/X.BMP"), std::string::npos);
}

// A mapped bitmap gives the rows where they lie, blue first, counted from the top, whichever order the
// file keeps them in; what DecodeBmp refuses it refuses too.
class MappedBmpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("murello-mapped-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary that is destroyed at the end of this statement, so the bytes
        // are flushed and the file closed before a caller opens the path. Writing an existing name
        // replaces its contents.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::filesystem::path dir_;
};

TEST_F(MappedBmpTest, ReadsBothRowOrdersInPlace) {
    for (int w = 1; w <= 5; ++w) {
        for (bool bottomUp : {true, false}) {
            // Declared inside the loop so that its life ends before the next round truncates and
            // rewrites M.BMP.
            MappedBmp bmp;
            std::string error;
            ASSERT_TRUE(bmp.Open(Write("M.BMP", MakeBmp(w, 3, Pattern, bottomUp)), error)) << error;
            const PixelRows& rows = bmp.Rows();
            ASSERT_EQ(rows.width, w);
            ASSERT_EQ(rows.height, 3);
            EXPECT_TRUE(rows.bgr);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = rows.Row(y) + x * 3;
                    // The mapped bytes are blue, green, red, so the indexes run backwards to build
                    // an Rgb.
                    ASSERT_EQ((Rgb{p[2], p[1], p[0]}), Pattern(x, y))
                        << w << " " << bottomUp << " " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(MappedBmpTest, RefusesTruncatedEmptyAndMissingFiles) {
    auto truncated = MakeBmp(4, 4, Pattern);
    // One missing byte at the end is enough: the last row is no longer complete.
    truncated.resize(truncated.size() - 1);
    for (const auto& [name, bytes] :
         {std::pair{"T.BMP", truncated}, std::pair{"E.BMP", std::vector<std::uint8_t>{}}}) {
        MappedBmp bmp;
        std::string error;
        EXPECT_FALSE(bmp.Open(Write(name, bytes), error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
        // After a refused Open the rows must not point anywhere, so top stays null.
        EXPECT_EQ(bmp.Rows().top, nullptr);
    }
    MappedBmp bmp;
    std::string error;
    EXPECT_FALSE(bmp.Open((dir_ / "NONE.BMP").string(), error));
}

}  // namespace
}  // namespace murello::linuxdesktop
