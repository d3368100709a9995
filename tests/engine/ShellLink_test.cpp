/*
 * Checks how Windows shell links are read and written, first as bytes in memory and then as files
 * on disk. LnkParts describes a shortcut and BuildLnk turns it into bytes; ParseShellLink must
 * give back the fields that were put in, and nothing at all when a structure does not fit. The
 * ShellLinkFiles tests put such bytes into a temporary folder and go through Resolve, which adds
 * the choice between the stored local path and the relative one. The last test closes the circle:
 * what CreateShortcut writes must both resolve and parse.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/ShellLinkFiles.h"
#include "engine/ShellLinkFormat.h"
#include "ports/ByteOrder.h"
#include "tests/engine/EngineFakes.h"
#include "tests/engine/LnkBuilder.h"

namespace murello {
namespace {

using testing::BuildLnk;
using testing::LnkParts;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteFile;
namespace fs = std::filesystem;

// ResolveShortcut works in place: the buffer goes in holding the shortcut's path and comes out
// holding the target's. An empty result therefore means that the path passed in was cleared, not
// that nothing was done.
std::string Resolve(const fs::path& shortcut) {
    ShellLinkFiles links;
    std::string buffer = shortcut.string();
    links.ResolveShortcut(buffer);
    return buffer;
}

// Each char is converted to an unsigned byte modulo 256, so values from 0x80 up survive even where
// char is signed.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    const std::string text = testing::ReadFile(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(ShellLinkFormat, ReadsTheFieldsOfEachLayout) {
    // wideBase is input, handed to BuildLnk beside the parts; local, name and relative are what
    // the parser must return. A field the shortcut lacks is expected as an empty string.
    struct Case {
        const char* what;
        LnkParts parts;
        std::u16string wideBase;
        std::string local, name, relative;
    };
    // Starts from default parts each time, so a case states only what it changes and nothing leaks
    // from one case to the next.
    auto parts = [](auto&& edit) {
        LnkParts p;
        edit(p);
        return p;
    };
    const Case cases[] = {
        {"ANSI local base path",
         parts([](LnkParts& p) { p.localBase = "/pics/beach.gif"; }),
         {},
         "/pics/beach.gif",
         "",
         ""},
        {"base path and common suffix",
         parts([](LnkParts& p) {
             p.localBase = "/pics/";
             p.commonSuffix = "beach.gif";
         }),
         {},
         "/pics/beach.gif",
         "",
         ""},
        {"Unicode copies win over ANSI", parts([](LnkParts& p) {
             // The ANSI copy has a '?' where the Unicode one has U+00E9, so the expected text can
             // come only from the Unicode copy. The UTF-8 literal below is split after \xa9
             // because the 'a' and 'c' that follow are hex digits and would be taken into the
             // escape.
             p.localBase = "/pics/b?ach.gif";
             p.unicodeLinkInfo = true;
         }),
         u"/pics/b\u00e9ach.gif",
         "/pics/b\xc3\xa9"
         "ach.gif",
         "", ""},
        {"ID list skipped",
         parts([](LnkParts& p) {
             p.idList = true;
             p.localBase = "/a.bmp";
         }),
         {},
         "/a.bmp",
         "",
         ""},
        {"ForceNoLinkInfo ignores LinkInfo",
         parts([](LnkParts& p) {
             p.localBase = "/a.bmp";
             // The base path stays in the parts on purpose: the empty local path expected here
             // shows that the flag, not a lack of data, keeps it out.
             p.forceNoLinkInfo = true;
             p.relativePath = "a.bmp";
         }),
         {},
         "",
         "",
         "a.bmp"},
        {"Unicode string data",
         parts([](LnkParts& p) {
             p.name = "Descriptor";
             p.relativePath = "..\\x\\y.jpg";
             p.workingDir = "C:\\x";
             p.arguments = "-q";
         }),
         {},
         "",
         "Descriptor",
         "..\\x\\y.jpg"},
        {"code-page string data",
         parts([](LnkParts& p) {
             // One byte per character instead of two; a parser that ignored the flag would
             // misjudge where each string ends.
             p.unicodeStrings = false;
             p.name = "n";
             p.relativePath = ".\\y.jpg";
         }),
         {},
         "",
         "n",
         ".\\y.jpg"},
        {"nothing but an ID list", parts([](LnkParts& p) { p.idList = true; }), {}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto link = ParseShellLink(BuildLnk(c.parts, c.wideBase));
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(link->localPath, c.local);
        EXPECT_EQ(link->name, c.name);
        EXPECT_EQ(link->relativePath, c.relative);
    }
}

TEST(ShellLinkFormat, Utf16SurrogatesBecomeUtf8) {
    LnkParts p;
    // Only a stand-by for the ANSI copy: a '?' in the result would show that the wrong copy was
    // read.
    p.localBase = "?";
    p.unicodeLinkInfo = true;
    // U+1F600 as a pair, then a lone high surrogate.
    const auto link = ParseShellLink(BuildLnk(p, std::u16string(u"/\xD83D\xDE00") + char16_t{0xD800} + u"x"));
    ASSERT_TRUE(link.has_value());
    // The pair joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8. The lone
    // surrogate becomes U+FFFD (EF BF BD), and the 'x' after it must not be swallowed as its
    // second half.
    EXPECT_EQ(link->localPath, "/\xF0\x9F\x98\x80\xEF\xBF\xBDx");
}

TEST(ShellLinkFormat, RejectsWhatDoesNotFit) {
    LnkParts p;
    // Fills the ID list, both forms of LinkInfo and the strings, so that the cuts and the
    // corruptions below each have a structure to hit.
    p.idList = true;
    p.localBase = "/pics/beach.gif";
    p.commonSuffix = "";
    p.unicodeLinkInfo = true;
    p.name = "Descriptor";
    p.relativePath = "beach.gif";
    const std::vector<std::uint8_t> good = BuildLnk(p);
    ASSERT_TRUE(ParseShellLink(good).has_value());

    // Every cut before the ExtraData's terminal block loses part of a structure.
    for (std::size_t size = 0; size + 4 < good.size(); ++size) {
        // The longest cut tried is five bytes short. One of four bytes would drop just the
        // terminal block, and nothing is asserted about that.
        EXPECT_FALSE(ParseShellLink(std::span(good).first(size)).has_value()) << "cut at " << size;
    }

    const std::size_t info = 0x4C + 2 + 8;  // after the header and the ID list
    // The lowest bytes of value, as many as the last field says, overwrite the good file from
    // offset at.
    struct Corruption {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int bytes;
    };
    const Corruption corruptions[] = {
        {"header size", 0, 0x4D, 4},
        {"CLSID", 4, 0x02, 1},
        {"ID list runs past the end", 0x4C, 0xFFFF, 2},
        {"LinkInfo size past the end", info, 0x7FFFFFFF, 4},
        {"LinkInfo header between the two sizes", info + 4, 0x20, 4},
        {"LinkInfo header larger than LinkInfo", info + 4, 0x1000, 4},
        {"local base path offset outside LinkInfo", info + 16, 0x10000, 4},
        {"Unicode base path offset outside LinkInfo", info + 28, 0xFFFFFFF0, 4},
        {"suffix offset outside LinkInfo", info + 24, 0x80000000, 4},
    };
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = good;
        for (int i = 0; i < c.bytes; ++i) {
            // Little-endian, lowest byte first: 0x1000 over four bytes is written as 00 10 00 00.
            bad[c.at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((c.value >> (8 * i)) & 0xFF);
        }
        EXPECT_FALSE(ParseShellLink(bad).has_value());
    }

    // A string whose count runs past the end.
    std::vector<std::uint8_t> longString = good;
    // Counted from the end: 4 bytes of terminal block, 9 UTF-16 units of "beach.gif", then the
    // 2-byte count itself. Setting its low byte makes the count 255 units, or 510 bytes, where 22
    // are left.
    const std::size_t relativeCount = good.size() - 4 - 2 * 9 - 2;
    longString[relativeCount] = 0xFF;
    EXPECT_FALSE(ParseShellLink(longString).has_value());

    // A LinkInfo string without its terminating zero: the path runs into the end of LinkInfo.
    LnkParts plain;
    plain.localBase = "/a.gif";
    std::vector<std::uint8_t> unterminated = BuildLnk(plain);
    const std::size_t plainInfo = 0x4C;
    const std::uint32_t linkInfoSize = ReadLe16(&unterminated[plainInfo]);
    // Shrink LinkInfo so that it ends inside the base path.
    const std::uint32_t baseOffset = unterminated[plainInfo + 16];
    // Three bytes past the start of the path LinkInfo now ends after "/a.", with the terminating
    // zero outside it. The zero is still in the file, so a parser that searched beyond LinkInfo
    // would wrongly succeed.
    unterminated[plainInfo] = static_cast<std::uint8_t>(baseOffset + 3);
    ASSERT_LT(baseOffset + 3, linkInfoSize);
    EXPECT_FALSE(ParseShellLink(unterminated).has_value());
}

TEST(ShellLinkFormat, SurvivesMutatedFiles) {
    LnkParts p;
    p.idList = true;
    p.localBase = "/pics/";
    p.commonSuffix = "beach.gif";
    p.unicodeLinkInfo = true;
    p.name = "Descriptor";
    p.relativePath = "beach.gif";
    p.workingDir = "/pics";
    const std::vector<std::uint8_t> good = BuildLnk(p);
    // A fixed seed gives the same mutations on every run, so a failing round can be repeated.
    // There is no expectation on the result: a mutated file may still parse, and the test is that
    // parsing and choosing a target come back at all.
    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < edits; ++i) {
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        }
        // Cuts to any length from nothing to the whole file, so some of the edits may be cut off
        // again.
        bytes.resize(random() % (bytes.size() + 1));
        if (const auto link = ParseShellLink(bytes)) {
            ShellLinkTarget(*link, "/pics");  // whatever it says, it is only a path
        }
    }
}

TEST(ShellLinkFiles, ResolvesTargetsAsThisMachineSeesThem) {
    TempDir tmp;
    const fs::path pics = tmp.path() / "pics";
    const fs::path photos = tmp.path() / "photos";
    // These two are the only targets that exist. The shortcut itself lies in pics, so relative
    // paths start there; the cases show the order: an existing local path, then an existing
    // relative one, then the local path as it was stored.
    WriteFile(photos / "beach.gif", "x");
    WriteFile(pics / "here.jpg", "x");

    struct Case {
        const char* what;
        LnkParts parts;
        std::string expected;  // relative to tmp, or literal when it starts with '!'
    };
    auto parts = [](auto&& edit) {
        LnkParts p;
        edit(p);
        return p;
    };
    const std::string beach = (photos / "beach.gif").string();
    const Case cases[] = {
        {"absolute local path", parts([&](LnkParts& p) { p.localBase = beach; }), "photos/beach.gif"},
        {"relative path with Windows separators",
         parts([](LnkParts& p) { p.relativePath = "..\\photos\\beach.gif"; }), "pics/../photos/beach.gif"},
        {"Windows path of another machine: the relative path is taken", parts([](LnkParts& p) {
             p.localBase = "C:\\Photos\\beach.gif";
             p.relativePath = ".\\here.jpg";
         }),
         "pics/./here.jpg"},
        {"Windows path alone: kept, it names nothing here",
         parts([](LnkParts& p) { p.localBase = "C:\\Photos\\beach.gif"; }), "!C:\\Photos\\beach.gif"},
        {"missing local path, existing relative one", parts([&](LnkParts& p) {
             p.localBase = (tmp.path() / "gone" / "beach.gif").string();
             p.relativePath = "here.jpg";
         }),
         "pics/here.jpg"},
        {"both missing: the local path", parts([&](LnkParts& p) {
             p.localBase = (tmp.path() / "gone.gif").string();
             p.relativePath = "gone2.gif";
         }),
         "gone.gif"},
        {"no file-system path", parts([](LnkParts& p) { p.idList = true; }), "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path shortcut = pics / "link.lnk";
        WriteBytes(shortcut, BuildLnk(c.parts));
        // The '!' marks text to compare exactly, and alone it stands for an empty result. Other
        // expectations are normalized on both sides, so "pics/../photos/beach.gif" equals
        // "photos/beach.gif".
        if (c.expected[0] == '!') {
            EXPECT_EQ(Resolve(shortcut), c.expected.substr(1));
        } else {
            // Windows takes either separator: the path as a path, not as text.
            EXPECT_EQ(fs::path(Resolve(shortcut)).lexically_normal(),
                      (tmp.path() / c.expected).lexically_normal());
        }
    }
}

TEST(ShellLinkFiles, AFileThatIsNoShortcutLeavesTheBufferEmpty) {
    TempDir tmp;
    WriteFile(tmp.path() / "text.lnk", "this is not a shortcut at all, just words in a file");
    WriteFile(tmp.path() / "empty.lnk", "");
    fs::create_directories(tmp.path() / "folder.lnk");
    std::vector<std::uint8_t> huge = testing::LnkTo("/a.gif");
    // The file begins as a well-formed shortcut and is padded to one byte over the limit, so its
    // size is what is tested, not a bad header.
    huge.resize(kMaxShellLinkBytes + 1, 0);
    WriteBytes(tmp.path() / "huge.lnk", huge);
    for (const char* name : {"text.lnk", "empty.lnk", "missing.lnk", "folder.lnk", "huge.lnk"}) {
        EXPECT_EQ(Resolve(tmp.path() / name), "") << name;
    }
}

TEST(ShellLinkFiles, CreateWritesAShortcutThatResolvesAndReplacesAnOldOne) {
    TempDir tmp;
    // The space and the two-byte UTF-8 letter must come through both the writing and the reading
    // unchanged.
    const std::string target = (tmp.path() / "bin" / "murello \xc3\xa9").string();
    WriteFile(target, "exe");
    WriteFile(tmp.path() / "Murello.lnk", "old content");
    ShellLinkFiles links;
    links.CreateShortcut(target, tmp.path().string() + "/", "Murello.lnk");

    EXPECT_EQ(Resolve(tmp.path() / "Murello.lnk"), target);
    const auto link = ParseShellLink(ReadBytes(tmp.path() / "Murello.lnk"));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->name, "Descriptor");
    // The whole folder is compared, so a temporary file left by the replacement would show up
    // here.
    EXPECT_EQ(testing::Listing(tmp.path()), (std::vector<std::string>{"Murello.lnk", "bin/"}));
}

}  // namespace
}  // namespace murello
