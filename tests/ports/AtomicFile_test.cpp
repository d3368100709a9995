/*
 * Drives the file writer against a real temporary folder, either through WriteFileAtomically or
 * through an AtomicFile that takes pieces and then a Commit. New contents gather under a temporary
 * name in the target's folder until the commit, so the tests compare both the target's bytes and
 * the folder's list of names; the second finds leftovers the first would miss. Numbers fed in
 * through the draw option decide the temporary name, which lets a test occupy that name
 * beforehand. Cases that need symbolic links, permission bits or a failing write are skipped where
 * the system can't provide them.
 */
#include "ports/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ports/PathText.h"
#include "tests/engine/EngineFakes.h"
#include "tests/ports/platform/FileLimits.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A file that can't be opened gives nullopt, not an empty string, so a missing target can't pass
// for one that was written empty.
std::optional<std::string> Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary: it is flushed and closed when the statement ends, before the caller
// looks at the file.
void Put(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A set, because directory iteration has no fixed order. Names come back as UTF-8, so they compare
// equal to the byte strings in the tests.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(Utf8FromPath(entry.path().filename()));
    }
    return names;
}

// The temporary name the writer takes for one draw, seen while it is open (the file then goes with it).
fs::path TempNameFor(const fs::path& target, std::uint64_t draw) {
    // The folder may hold other files already, so the temporary one is recognised as the name that
    // was not there before.
    const std::set<std::string> before = Names(target.parent_path());
    AtomicFileOptions options;
    options.draw = [draw] { return draw; };
    // Never committed, so its destructor frees the name on return and the caller can plant
    // something there.
    const AtomicFile file(target, options);
    EXPECT_TRUE(file.IsOpen());
    for (const std::string& name : Names(target.parent_path())) {
        if (before.count(name) == 0) {
            return target.parent_path() / PathFromUtf8(name);
        }
    }
    ADD_FAILURE() << "no temporary file seen";
    // ADD_FAILURE doesn't stop the test; the empty path lets the caller's ASSERT do that.
    return {};
}

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNothingElse) {
    struct Case {
        const char* what;
        const char* name;
        std::optional<std::string> before;
        std::string bytes;
    };
    // The second case would end in leftover x's if the 100000 old bytes were overwritten in place
    // by the five of "short". The third must leave an existing file of no bytes.
    const std::vector<Case> cases = {
        {"a new file", "state", std::nullopt, "first"},
        {"a longer file replaced", "state", std::string(100000, 'x'), "short"},
        {"an empty write", "state", "old", ""},
        // Windows: the UTF-16 name reaches the file system whole.
        {"a name beyond ASCII", "B\xc3\xa4ume \xe5\xa3\x81\xe7\xb4\x99.bmp", "old",
         std::string(3000000, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that the list of names below holds this case's files
        // alone.
        TempDir dir;
        const fs::path target = dir.path() / PathFromUtf8(c.name);
        if (c.before) {
            Put(target, *c.before);
        }
        EXPECT_TRUE(WriteFileAtomically(target, c.bytes));
        EXPECT_EQ(Read(target), c.bytes);
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{c.name});
    }
}

TEST(AtomicFile, PiecesGoInOrderAndNothingChangesWithoutCommit) {
    TempDir dir;
    const fs::path target = dir.path() / "picture.bmp";
    Put(target, "old");
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.Write("one ", 4));
        EXPECT_TRUE(file.Write("two", 3));
        EXPECT_EQ(Read(target), "old");  // a reader meanwhile sees the old file whole
    }
    // Leaving the block destroyed the writer without a Commit: its pieces are dropped along with
    // its temporary file.
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"picture.bmp"});

    // The same pieces again, now committed, and with the flush that covers the name as well as the
    // contents.
    AtomicFile file(target, {AtomicFlush::ContentsAndName});
    EXPECT_TRUE(file.Write("one ", 4));
    EXPECT_TRUE(file.Write("two", 3));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Read(target), "one two");
    EXPECT_FALSE(file.Commit());  // once only
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"picture.bmp"});
}

// Pieces at their places, in any order: what no piece reached is zeros, and a later piece at a place
// already written overwrites it.
TEST(AtomicFile, PiecesAtTheirPlaces) {
    TempDir dir;
    const fs::path target = dir.path() / "picture.bmp";
    AtomicFile file(target);
    ASSERT_TRUE(file.IsOpen());
    // Starts beyond the end of a still empty file. Bytes 8 to 10 are written, which fixes the
    // length at 11.
    EXPECT_TRUE(file.WriteAt(8, "end", 3));
    EXPECT_TRUE(file.WriteAt(0, "ab", 2));
    // Overlaps the piece before it: "ab" at 0 and "BC" at 1 give "aBC", and bytes 3 to 7 stay
    // unwritten.
    EXPECT_TRUE(file.WriteAt(1, "BC", 2));
    EXPECT_TRUE(file.Commit());
    // The length must be given, as a string built from the literal alone would stop at its first
    // zero, after "aBC".
    EXPECT_EQ(Read(target), std::string("aBC\0\0\0\0\0end", 11));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"picture.bmp"});
}

TEST(AtomicFile, NoFolderToWriteIn) {
    TempDir dir;
    Put(dir.path() / "a file", "mine");
    // One parent folder doesn't exist, the other is a plain file. The writer may neither create
    // the first nor touch the second.
    for (const fs::path& target : {dir.path() / "missing" / "state", dir.path() / "a file" / "state"}) {
        SCOPED_TRACE(Utf8FromPath(target));
        AtomicFile file(target);
        // A writer that failed to open can still be called; its later calls return false.
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"a file"});
    EXPECT_EQ(Read(dir.path() / "a file"), "mine");
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFile) {
    TempDir dir;
    const fs::path target = dir.path() / "state";
    Put(target, "old");
    // Stays in force to the end of the test, so it covers the Commit as well as the writes.
    const testing::FileSizeLimit limit(1000);
    if (!limit.Active()) {
        GTEST_SKIP() << "no way to make a write fail on this system";
    }
    AtomicFile file(target, {AtomicFlush::Contents});
    ASSERT_TRUE(file.IsOpen());
    // 600 bytes fit under the limit of 1000; the next 600 would make 1200.
    EXPECT_TRUE(file.Write(std::string(600, 'a').data(), 600));
    EXPECT_FALSE(file.Write(std::string(600, 'b').data(), 600));
    EXPECT_FALSE(file.Write("c", 1));  // and it stays failed, though this one would fit
    // A commit here would replace the old file with a cut-off one.
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Read(target), "old");
    // The writer is still alive at this point, so the temporary file must be gone without waiting
    // for its destructor.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state"});
}

TEST(AtomicFile, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    const fs::path target = dir.path() / "state";
    // A file can't be renamed over a directory, so the new contents can be written but not put in
    // place.
    fs::create_directory(target);
    Put(target / "inside", "kept");
    EXPECT_FALSE(WriteFileAtomically(target, "new"));
    EXPECT_EQ(Read(target / "inside"), "kept");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state"});
}

// Whatever is at a temporary name already (a file, a link to someone's file, a dangling link) is never
// opened or removed: the writer takes another name.
TEST(AtomicFile, ANameInUseIsPassedOver) {
    TempDir dir;
    const fs::path target = dir.path() / "profile";
    // Only the name is kept: the file itself is gone again, and drawing 7 for the same target
    // leads back to it.
    const fs::path taken = TempNameFor(target, 7);
    ASSERT_FALSE(taken.empty());
    const fs::path victim = dir.path() / "victim";
    Put(victim, "someone's");
    struct Planted {
        const char* what;
        bool link;
        fs::path to;
    };
    const std::vector<Planted> planted = {
        {"a file", false, {}},
        {"a link to another file", true, victim},
        {"a dangling link", true, dir.path() / "nowhere"},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.what);
        if (p.link) {
            // Asked for each link case rather than once for the test, so that the plain file is
            // still tried where links can't be made.
            if (!testing::SymlinksCanBeMade(dir.path())) {
                std::cout << "left out: " << p.what << " (" << testing::kNoSymlinks << ")\n";
                continue;
            }
            fs::create_symlink(p.to, taken);
        } else {
            Put(taken, "planted");
        }
        // Two draws hit the planted name and the third is free. The writer must be content with
        // three, since front() on an empty vector is undefined.
        std::vector<std::uint64_t> draws = {7, 7, 8};
        AtomicFileOptions options;
        options.draw = [&draws] {
            const std::uint64_t d = draws.front();
            draws.erase(draws.begin());
            return d;
        };
        EXPECT_TRUE(WriteFileAtomically(target, p.what, options));
        EXPECT_EQ(Read(target), p.what);
        // Writing through the planted link would change the victim, or create "nowhere" in the
        // dangling case.
        EXPECT_EQ(Read(victim), "someone's");
        EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
        if (!p.link) {
            EXPECT_EQ(Read(taken), "planted");
        }
        // symlink_status looks at the link itself; a plain exists would follow the dangling link
        // and answer false.
        EXPECT_TRUE(fs::exists(fs::symlink_status(taken)));
        EXPECT_EQ(Names(dir.path()).size(), 3U);  // target, victim and what was planted
        // Removes a link, not what it leads to, and frees the name for the next case.
        fs::remove(taken);
    }

    // A folder flooded at every name it would take: it gives up, touching nothing.
    Put(taken, "planted");
    AtomicFileOptions same;
    // This draw never leads to a free name, so the constructor returns only if the number of
    // attempts is bounded.
    same.draw = [] { return std::uint64_t{7}; };
    AtomicFile file(dir.path() / "profile", same);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Read(taken), "planted");
}

TEST(AtomicFile, PermissionBits) {
    struct Case {
        const char* what;
        std::uint32_t umask;
        std::optional<std::uint32_t> before;  // the replaced file's bits
        AtomicFileOptions options;
        std::uint32_t expected;
    };
    // Without given bits a new file gets 0666 less the umask: 022 leaves 0644 and 077 leaves 0600.
    // Given bits are exact, so 0644 survives a umask of 077. With the third option true, a
    // replaced file's 0640 wins over the given 0600, which then serves only when there is no old
    // file.
    const std::vector<Case> cases = {
        {"a new file's default", 022, std::nullopt, {}, 0644},
        {"the umask applies to the default", 077, std::nullopt, {}, 0600},
        {"bits given, whatever the umask", 077, std::nullopt, {AtomicFlush::None, 0644}, 0644},
        {"bits given replace the old file's", 0, 0666, {AtomicFlush::None, 0600}, 0600},
        {"the old file's kept", 077, 0640, {AtomicFlush::None, 0600, true}, 0640},
        {"a new file kept private", 0, std::nullopt, {AtomicFlush::None, 0600, true}, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::Umask umask(c.umask);
        if (!umask.Active()) {
            GTEST_SKIP() << "files have no permission bits on this system";
        }
        TempDir dir;
        const fs::path target = dir.path() / "profile";
        if (c.before) {
            Put(target, "old");
            // Set explicitly, because the umask has already cut the bits Put created the file
            // with: under 077 it would have 0600, not 0640.
            fs::permissions(target, static_cast<fs::perms>(*c.before));
        }
        ASSERT_TRUE(WriteFileAtomically(target, "new", c.options));
        EXPECT_EQ(static_cast<std::uint32_t>(fs::status(target).permissions()), c.expected);
    }
}

// A link at the target is replaced by the file, never written through: the file it led to stays.
TEST(AtomicFile, ALinkAtTheTargetIsReplaced) {
    TempDir dir;
    if (!testing::SymlinksCanBeMade(dir.path())) {
        GTEST_SKIP() << testing::kNoSymlinks;
    }
    Put(dir.path() / "elsewhere", "someone's");
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "state");
    EXPECT_TRUE(WriteFileAtomically(dir.path() / "state", "ours"));
    // Needed beside the reads: Read follows links, so it would also find "ours" had the text gone
    // through the link.
    EXPECT_FALSE(fs::is_symlink(dir.path() / "state"));
    EXPECT_EQ(Read(dir.path() / "state"), "ours");
    EXPECT_EQ(Read(dir.path() / "elsewhere"), "someone's");
}

}  // namespace
}  // namespace murello
