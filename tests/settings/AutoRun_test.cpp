/*
 * Checks how UpdateAutoRun turns a flag into an entry in the auto-run store, using a fake store
 * and fake paths. The tests arrange the entry and the executable's path, apply one or more flags,
 * then look at the returned result and the entry left behind.
 */
#include "settings/AutoRun.h"

#include <gtest/gtest.h>

#include "tests/fakes/FakeAutoRun.h"

namespace murello {
namespace {

using testing::FakeAutoRun;
using testing::FakePaths;

// What the user finds at logon: an entry that starts this executable, or none.
TEST(UpdateAutoRun, FollowsTheFlag) {
    const struct {
        const char* what;
        bool entryBefore;
        std::vector<std::int32_t> flags;
        bool entryAfter;
    } cases[] = {
        {"set creates", false, {1}, true},
        {"set twice", false, {1, 1}, true},
        {"any non-zero counts as set", false, {-3}, true},
        {"set over an entry of another program's path", true, {1}, true},
        {"clear with an entry removes it", true, {0}, false},
        {"clear without an entry", false, {0}, false},
        {"set, then clear", false, {1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAutoRun store;
        store.SetExists(c.entryBefore);
        FakePaths paths;
        // The flags go to one store in turn, so {1, 0} creates the entry and then removes it.
        for (auto f : c.flags) {
            EXPECT_TRUE(UpdateAutoRun(store, paths, f));
        }
        EXPECT_EQ(store.HasEntry(), c.entryAfter);
        if (c.entryAfter) {
            // Shows that an entry already present was rewritten, not merely found and left alone.
            EXPECT_EQ(store.Target(), paths.executable);
        }
    }
}

TEST(UpdateAutoRun, TheEntryFollowsAMovedExecutable) {
    FakeAutoRun store;
    FakePaths paths;
    EXPECT_TRUE(UpdateAutoRun(store, paths, 1));
    paths.executable = "/opt/murello/murello";
    // The entry exists by now, yet a set flag must still write the new path.
    EXPECT_TRUE(UpdateAutoRun(store, paths, 1));
    EXPECT_EQ(store.Target(), "/opt/murello/murello");
}

TEST(UpdateAutoRun, AnUnknownExecutableMakesNoEntry) {
    FakeAutoRun store;
    FakePaths paths;
    paths.executable.clear();
    // With no path to store this counts as success, not as a refusal.
    EXPECT_TRUE(UpdateAutoRun(store, paths, 1));
    EXPECT_FALSE(store.HasEntry());
}

// A store that cannot make or delete the entry is reported, so that the user can be told.
TEST(UpdateAutoRun, AStoreThatRefusesIsReported) {
    for (const bool entryBefore : {false, true}) {
        SCOPED_TRACE(entryBefore);
        FakeAutoRun store;
        store.SetExists(entryBefore);
        store.SetRefuses(true);
        FakePaths paths;
        // Asks for the opposite of what is there, so the store has to make a change and can refuse
        // it.
        EXPECT_FALSE(UpdateAutoRun(store, paths, entryBefore ? 0 : 1));
        EXPECT_EQ(store.HasEntry(), entryBefore);
    }
}

}  // namespace
}  // namespace murello
