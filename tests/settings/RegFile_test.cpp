/*
 * Exercises the registry text format from both ends: documents are built with Set and AddKey or
 * parsed from text, then serialized and parsed again. The central rule is that a document writes
 * back the lines it did not change exactly as read, including those it could not understand.
 * Values are compared by type and raw bytes, so a change of notation in the text cannot hide a
 * change in the data. The last tests feed in damaged files and check the UTF-8 test on its own.
 */
#include "settings/RegFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ports/ByteOrder.h"

namespace murello {
namespace {

constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings";

// Builds text data with the terminating zero counted among its bytes. Without that zero the value
// would be written as hex(1) and not as quoted text.
RegData Sz(std::string_view text) {
    RegData d{kRegSz, std::vector<std::uint8_t>(text.begin(), text.end())};
    d.bytes.push_back(0);
    return d;
}
// Holds the number as four bytes, lowest first, so 10 is stored as 0a 00 00 00 although the file
// spells it 0000000a.
RegData Dword(std::uint32_t v) {
    const auto bytes = Le32Bytes(v);
    return {kRegDword, {bytes.begin(), bytes.end()}};
}

// Uses EXPECT because the ASSERT macros need a function returning void. A failed parse is recorded
// and an empty document returned, so the calling test goes on with something valid.
RegFile MustParse(std::string_view text) {
    auto doc = ParseRegFile(text);
    EXPECT_TRUE(doc) << text;
    return doc ? std::move(*doc) : RegFile();
}

TEST(RegFile, WritesTheDocumentedLayout) {
    RegFile doc;
    ASSERT_TRUE(doc.Set(kKey, "StartPath", Sz("/home/me/Pictures")));
    ASSERT_TRUE(doc.Set(kKey, "Minute", Dword(10)));
    EXPECT_EQ(doc.Serialize(),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\n"
              "\"StartPath\"=\"/home/me/Pictures\"\n"
              "\"Minute\"=dword:0000000a\n");
}

// Every value goes through text and comes back with its type and bytes.
TEST(RegFile, ValuesRoundTripWithTheirTypeAndBytes) {
    // The readable notations are used only when they lose nothing. Quoted text needs valid UTF-8,
    // exactly one zero at the very end and no line break, and dword needs exactly four bytes.
    // Other data falls back to hex with the type number in hexadecimal, so a two-byte dword
    // becomes hex(4):01,02.
    const struct {
        const char* what;
        std::string name;
        RegData data;
        const char* line;  // nullptr: not checked
    } cases[] = {
        {"escapes", "Path", Sz("C:\\dir \"q\"\\"), "\"Path\"=\"C:\\\\dir \\\"q\\\"\\\\\""},
        {"utf-8", "Ünïcode", Sz("Bilder/Ünïcode ☃"), nullptr},
        {"empty text", "Empty", Sz(""), "\"Empty\"=\"\""},
        {"default value", "", Sz("x"), "@=\"x\""},
        {"dword", "N", Dword(0xFFFFFFFFu), "\"N\"=dword:ffffffff"},
        {"binary", "B", {kRegBinary, {0x00, 0xff, 0x10}}, "\"B\"=hex:00,ff,10"},
        {"empty binary", "E", {kRegBinary, {}}, "\"E\"=hex:"},
        {"expand sz", "X", {kRegExpandSz, {'a', 0, 'b', 0, 0, 0}}, "\"X\"=hex(2):61,00,62,00,00,00"},
        {"qword", "Q", {kRegQword, {1, 2, 3, 4, 5, 6, 7, 8}}, "\"Q\"=hex(b):01,02,03,04,05,06,07,08"},
        {"odd type", "T", {0x12345, {9}}, "\"T\"=hex(12345):09"},
        {"short dword", "D", {kRegDword, {1, 2}}, "\"D\"=hex(4):01,02"},
        {"text without zero", "S", {kRegSz, {'a', 'b'}}, "\"S\"=hex(1):61,62"},
        {"text with inner zero", "S", {kRegSz, {'a', 0, 'b', 0}}, "\"S\"=hex(1):61,00,62,00"},
        {"text with line break", "S", Sz("a\nb"), "\"S\"=hex(1):61,0a,62,00"},
        {"text not utf-8", "S", {kRegSz, {0xff, 0xfe, 0}}, "\"S\"=hex(1):ff,fe,00"},
        {"name with quote", "a\"b\\c", Dword(1), "\"a\\\"b\\\\c\"=dword:00000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.line != nullptr) {
            EXPECT_EQ(RegFile::FormatValue(c.name, c.data), c.line);
        }
        RegFile doc;
        ASSERT_TRUE(doc.Set(kKey, c.name, c.data));
        // The comparison is made on a freshly parsed document, so it covers escaping and parsing
        // and not just what Set keeps in memory.
        const RegFile back = MustParse(doc.Serialize());
        EXPECT_EQ(back.BadLines(), 0u);
        const RegData* got = back.Find(kKey, c.name);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(*got, c.data);
    }
}

TEST(RegFile, ARewriteKeepsEverythingElseByteForByte) {
    const std::string original =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; kept by hand\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\"List\"=hex(7):61,00,00,00\r\n"
        "\"Long\"=hex:00,01,02,\\\r\n"
        "  03,04\r\n"
        "\"Odd\"   =   dword:1\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\r\n"
        "\"Minute\"=dword:0000000a\r\n"
        "\"Broken\"=dword:xyz\r\n"
        "this line means nothing\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\Foreign]\r\n"
        "@=\"x\"\r\n";
    RegFile doc = MustParse(original);
    EXPECT_EQ(doc.Serialize(), original);
    // The two bad lines are the dword with "xyz" and the line without any value syntax. They are
    // counted but still written back.
    EXPECT_EQ(doc.BadLines(), 2u);

    ASSERT_TRUE(doc.Set(kKey, "minute", Dword(30)));  // names ignore case; the stored spelling stays
    ASSERT_TRUE(doc.Set(kKey, "Hour", Dword(1)));
    std::string expected = original;
    // The 14 characters replaced are "dword:" and its eight digits, and 30 is 1e in hexadecimal.
    // Only the data part changes, so the name keeps its capital M although Set was given "minute".
    expected.replace(expected.find("dword:0000000a"), 14, "dword:0000001e");
    // The unreadable "Broken" line still counts as a value line, so the new value goes below it.
    // It also takes the CRLF line end of the surrounding file.
    expected.insert(expected.find("this line"), "\"Hour\"=dword:00000001\r\n");  // after the last value line
    EXPECT_EQ(doc.Serialize(), expected);

    const RegFile back = MustParse(doc.Serialize());
    const RegData* list = back.Find("HKEY_CURRENT_USER\\Software\\Other", "List");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*list, (RegData{kRegMultiSz, {0x61, 0, 0, 0}}));
    const RegData* longer = back.Find("HKEY_CURRENT_USER\\Software\\Other", "Long");
    ASSERT_NE(longer, nullptr);
    // The backslash joins the next line to the list and the indentation there is skipped, giving
    // five bytes from two lines.
    EXPECT_EQ(longer->bytes, (std::vector<std::uint8_t>{0, 1, 2, 3, 4}));
    const RegData* odd = back.Find("HKEY_CURRENT_USER\\Software\\Other", "Odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(*odd, Dword(1));
}

TEST(RegFile, SettingABadLineReplacesIt) {
    RegFile doc = MustParse(
        "Windows Registry Editor Version "
        "5.00\n\n[HKEY_CURRENT_USER\\A]\n\"N\"=dword:00000005\n\"N\"=\"unterminated\n");
    // The last readable line wins; an unreadable one after it does not hide it.
    ASSERT_NE(doc.Find("HKEY_CURRENT_USER\\A", "N"), nullptr);
    EXPECT_EQ(*doc.Find("HKEY_CURRENT_USER\\A", "N"), Dword(5));
    ASSERT_TRUE(doc.Set("HKEY_CURRENT_USER\\A", "N", Dword(6)));
    // Set rewrites the last line with that name, even an unreadable one, and leaves the earlier 5
    // alone. Since the last readable line wins, the new 6 is the value found.
    EXPECT_EQ(doc.Serialize(),
              "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"N\"=dword:00000005\n"
              "\"N\"=dword:00000006\n");
}

// A file cut by a crash elsewhere: a value written afterwards must land on a line of its own, never be
// taken into the cut line before it and lost.
TEST(RegFile, ValuesWrittenAfterACutLineAreNotSwallowed) {
    const std::string head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n";
    const struct {
        const char* what;
        // Each text ends in a way that could pull following text into the same line, above all the
        // backslash, which asks for a continuation.
        std::string text;
    } cases[] = {
        {"a lone CR at the end", head + "\"a\"=\"x\"\r"},
        {"a hex list cut after its backslash", head + "\"a\"=dword:00000001\n\"x\"=hex:01,\\\n"},
        {"a hex list ending in two backslashes", head + "\"x\"=hex:01,\\\\\n"},
        {"a hex list cut without a line end", head + "\"x\"=hex:01,\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegFile doc = MustParse(c.text);
        // Records what was readable before the writes, so the loop below can show that adding
        // values did not damage any of it.
        const auto before = doc.Values();
        ASSERT_TRUE(doc.Set("HKEY_CURRENT_USER\\K", "New", Dword(7)));
        // The second write needs a new section, so its header must be kept apart from the cut line
        // just as the value above must.
        ASSERT_TRUE(doc.Set("HKEY_CURRENT_USER\\Other", "Minute", Dword(9)));
        const RegFile reread = MustParse(doc.Serialize());
        ASSERT_NE(reread.Find("HKEY_CURRENT_USER\\K", "New"), nullptr) << doc.Serialize();
        EXPECT_EQ(*reread.Find("HKEY_CURRENT_USER\\K", "New"), Dword(7));
        ASSERT_NE(reread.Find("HKEY_CURRENT_USER\\Other", "Minute"), nullptr) << doc.Serialize();
        EXPECT_EQ(*reread.Find("HKEY_CURRENT_USER\\Other", "Minute"), Dword(9));
        for (const auto& v : before) {
            ASSERT_NE(reread.Find(v.keyPath, v.name), nullptr) << v.name;
            EXPECT_EQ(*reread.Find(v.keyPath, v.name), v.data);
        }
    }
}

// Bad input: no crash, what parses is used, the rest reads as missing.
TEST(RegFile, BadInputGivesWhatParses) {
    const struct {
        const char* what;
        // Texts holding zero bytes are built with an explicit length, because a plain literal
        // would end at its first zero.
        std::string text;
        // Tells whether the file is accepted at all. Blank content passes without a header, but
        // other content needs a known one first. Below the header a bad line costs only itself, so
        // the document still parses and just that value is missing.
        bool parses;
        std::optional<RegData> minute;  // "Minute" under [HKEY_CURRENT_USER\A]
    } cases[] = {
        {"empty file", "", true, std::nullopt},
        {"blank lines only", "\n\r\n  \n", true, std::nullopt},
        {"no header", "[HKEY_CURRENT_USER\\A]\n\"Minute\"=dword:00000001\n", false, std::nullopt},
        {"garbage", std::string("\x00\x01\x02garbage", 10), false, std::nullopt},
        {"utf-16", std::string("\xff\xfeW\0i\0n\0", 8), false, std::nullopt},
        {"bom and crlf",
         "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n"
         "\"Minute\"=dword:00000002\r\n",
         true, Dword(2)},
        {"regedit4 header", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"Minute\"=dword:00000002\n", true, Dword(2)},
        {"truncated in a line",
         "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"Minute\"=dwo", true,
         std::nullopt},
        {"truncated after a value",
         "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n"
         "\"Minute\"=dword:00000003",
         true, Dword(3)},
        {"truncated in a header", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_US", true,
         std::nullopt},
        {"truncated hex continuation",
         "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n"
         "\"Minute\"=hex(4):01,\\",
         true, std::nullopt},
        {"unterminated quote",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Minute\"=\"abc\n", true,
         std::nullopt},
        {"unterminated name",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Minute=dword:1\n", true,
         std::nullopt},
        {"text after the quote",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Minute\"=\"a\"b\n", true,
         std::nullopt},
        {"dword too long",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n"
         "\"Minute\"=dword:000000001\n",
         true, std::nullopt},
        {"bad hex byte", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Minute\"=hex:0g\n",
         true, std::nullopt},
        {"unknown type word",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Minute\"=qword:1\n", true,
         std::nullopt},
        {"deletion mark", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Minute\"=-\n",
         true, std::nullopt},
        {"value before any key", "Windows Registry Editor Version 5.00\n\"Minute\"=dword:1\n", true,
         std::nullopt},
        {"values after a bad header stay out of the key before it",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n[broken\n\"Minute\"=dword:1\n", true,
         std::nullopt},
        {"non-utf-8 text is kept as bytes",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Minute\"=\"\xff\"\n", true,
         RegData{kRegSz, {0xff, 0}}},
        {"bad line beside a good one",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Hour\"=oops\n\"Minute\"=dword:7\n",
         true, Dword(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = ParseRegFile(c.text);
        ASSERT_EQ(doc.has_value(), c.parses);
        if (!doc) {
            continue;
        }
        const RegData* got = doc->Find("HKEY_CURRENT_USER\\A", "Minute");
        // Presence is compared before the data, so the pointer is followed only when both sides
        // have a value.
        EXPECT_EQ(got != nullptr, c.minute.has_value());
        if (got != nullptr && c.minute) {
            EXPECT_EQ(*got, *c.minute);
        }
        // Whatever it read, a value set afterwards reads back.
        RegFile copy = *doc;
        // Works on a copy because the parsed document is const. It covers the cases where "Minute"
        // is missing, unreadable or already good.
        ASSERT_TRUE(copy.Set("HKEY_CURRENT_USER\\A", "Minute", Dword(9)));
        const auto again = ParseRegFile(copy.Serialize());
        ASSERT_TRUE(again);
        ASSERT_NE(again->Find("HKEY_CURRENT_USER\\A", "Minute"), nullptr);
        EXPECT_EQ(*again->Find("HKEY_CURRENT_USER\\A", "Minute"), Dword(9));
    }
}

TEST(RegFile, KeysExistWithTheirAncestorsAndCanBeAddedEmpty) {
    RegFile doc;
    EXPECT_FALSE(doc.HasKey("HKEY_CURRENT_USER\\Software"));
    EXPECT_TRUE(doc.AddKey("HKEY_CURRENT_USER\\Software\\Murello\\murello\\Store"));
    // AddKey returns true only when it adds something. The same path in other letter case names
    // the existing key, so this gives false.
    EXPECT_FALSE(doc.AddKey("hkey_current_user\\software\\murello\\MURELLO\\store"));
    EXPECT_TRUE(doc.HasKey("HKEY_CURRENT_USER\\Software\\Murello"));
    // Paths are matched by whole parts: "Murel" begins the name "Murello" but is no ancestor of
    // anything here.
    EXPECT_FALSE(doc.HasKey("HKEY_CURRENT_USER\\Software\\Murel"));
    EXPECT_TRUE(doc.AddKey("HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings"));
    // Just the two added keys get sections, in the order they were added. Their ancestors exist
    // only by implication and are not written.
    EXPECT_EQ(doc.Serialize(),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Store]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\n");
    // A line break in a value's data can be written as hex, but a name has no such notation, so
    // Set refuses it.
    EXPECT_FALSE(doc.Set(kKey, "line\nbreak", Dword(1)));

    // A value of a key that exists only through a key below it lands in a section of its own.
    ASSERT_TRUE(doc.Set("HKEY_CURRENT_USER\\Software\\Murello", "V", Dword(1)));
    ASSERT_NE(doc.Find("HKEY_CURRENT_USER\\Software\\Murello", "V"), nullptr);
    // The value must not slip into a section further down the path, where it would belong to
    // another key.
    EXPECT_EQ(doc.Find("HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings", "V"), nullptr);
    const auto back = ParseRegFile(doc.Serialize());
    ASSERT_TRUE(back);
    ASSERT_NE(back->Find("HKEY_CURRENT_USER\\Software\\Murello", "V"), nullptr);
    // An empty part between two backslashes makes the path invalid, as does an empty path. False
    // therefore means either refused or already there.
    EXPECT_FALSE(doc.AddKey("HKEY_CURRENT_USER\\bad\\\\path"));
    EXPECT_FALSE(doc.AddKey(""));
}

// Mangled files: never a crash, and whatever parses is written back exactly as it was read, before and
// after a value is set.
TEST(RegFile, MangledFilesParseSafelyAndRoundTripExactly) {
    // The seed mixes a byte order mark, both kinds of line end, escapes, a continued hex list, an
    // empty one and a comment, so that random edits can hit each of these.
    const std::string seed =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\r\n"
        "\"StartPath\"=\"/home/me/Bilder \\\"x\\\"\"\r\n"
        "\"Minute\"=dword:0000000a\r\n"
        "\"Bin\"=hex(7):61,00,\\\r\n  62,00,00,00\r\n"
        "@=hex:\r\n\r\n[HKEY_CURRENT_USER\\Other]\n;c\n";
    const std::string alphabet = "[]\"\\=@:,()hexdword0aF;\r\n \t\xff\xc3\x00-";
    // The fixed seed makes every run produce the same texts, so the iteration number printed on a
    // failure is enough to find the input again.
    std::mt19937 rng(2024);
    for (int i = 0; i < 3000; ++i) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(rng() % 6);
        // Makes one to six edits. Earlier ones may have erased everything, and the emptiness check
        // keeps the modulo below from dividing by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = rng() % text.size();
            switch (rng() % 3) {
                case 0:
                    text[at] = alphabet[rng() % alphabet.size()];
                    break;
                case 1:
                    // Removes one to eight bytes, and fewer near the end, where erase stops at the
                    // end of the string.
                    text.erase(at, 1 + rng() % 8);
                    break;
                default:
                    text.insert(at, 1, alphabet[rng() % alphabet.size()]);
                    break;
            }
        }
        if (rng() % 4 == 0) {
            // The added one lets the new length be anything from zero to the full size, so resize
            // can cut but never grow the text.
            text.resize(rng() % (text.size() + 1));  // cut off anywhere
        }
        auto doc = ParseRegFile(text);
        // A file of blanks (and a byte order mark) holds nothing and comes back as a fresh document.
        const std::size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        if (!doc || text.find_first_not_of(" \t\r\n", bom) == std::string::npos) {
            continue;
        }
        ASSERT_EQ(doc->Serialize(), text) << i;
        // The result is dropped on purpose: listing the values of a mangled document merely has to
        // finish.
        doc->Values();
        // Set may refuse on a mangled document, and then there is nothing to read back. When it
        // accepts, the value must survive a new parse.
        if (doc->Set(kKey, "Minute", Dword(static_cast<std::uint32_t>(i)))) {
            const auto again = ParseRegFile(doc->Serialize());
            ASSERT_TRUE(again) << i;
            ASSERT_NE(again->Find(kKey, "Minute"), nullptr) << i;
            EXPECT_EQ(*again->Find(kKey, "Minute"), Dword(static_cast<std::uint32_t>(i))) << i;
            // A second pass must give the same text, so saving repeatedly does not make the file
            // drift.
            EXPECT_EQ(again->Serialize(), doc->Serialize()) << i;
        }
    }
}

TEST(RegFile, Utf8Validation) {
    EXPECT_TRUE(IsValidUtf8("plain ascii"));
    // Covers sequences of two, three and four bytes in one string.
    EXPECT_TRUE(IsValidUtf8("\xC3\xA9\xE2\x98\x83\xF0\x9F\x98\x80"));
    // These two bytes would decode to a slash, which has a one-byte form, and UTF-8 allows only
    // the shortest.
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xE2\x98"));          // cut short
}

}  // namespace
}  // namespace murello
