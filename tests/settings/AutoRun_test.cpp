/*
 * Checks UpdateAutoRun against a recording fake: each test passes it a store, the paths and a
 * flag, then inspects the calls made or the entry left behind. A non-zero flag writes the entry
 * without asking whether one exists, while zero looks first and removes only what it finds.
 */
#include "settings/AutoRun.h"

#include <gtest/gtest.h>

#include "tests/fakes/FakeAutoRun.h"

namespace murello {
namespace {

using testing::FakeAutoRun;
using testing::FakePaths;

TEST(UpdateAutoRun, FollowsTheFlag) {
    const struct {
        const char* what;
        bool entryBefore;
        std::vector<std::int32_t> flags;
        std::vector<std::string> calls;
        bool entryAfter;
    } cases[] = {
        {"set creates", false, {1}, {"Create /usr/bin/murello"}, true},
        {"set twice writes twice",
         false,
         {1, 1},
         {"Create /usr/bin/murello", "Create /usr/bin/murello"},
         true},
        {"any non-zero counts as set", false, {-3}, {"Create /usr/bin/murello"}, true},
        {"set re-creates an existing entry", true, {1}, {"Create /usr/bin/murello"}, true},
        {"clear with an entry removes it", true, {0}, {"Exists", "Remove"}, false},
        {"clear without an entry only looks", false, {0}, {"Exists"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAutoRun store;
        store.SetExists(c.entryBefore);
        FakePaths paths;
        for (auto f : c.flags) {
            UpdateAutoRun(store, paths, f);
        }
        // The exact call list matters as well as the end state: clearing without an entry must
        // give just "Exists", which the final state alone could not tell from a needless "Remove".
        EXPECT_EQ(store.Calls(), c.calls);
        EXPECT_EQ(store.HasEntry(), c.entryAfter);
    }
}

TEST(UpdateAutoRun, TheEntryFollowsAMovedExecutable) {
    FakeAutoRun store;
    FakePaths paths;
    UpdateAutoRun(store, paths, 1);
    paths.executable = "/opt/murello/murello";
    UpdateAutoRun(store, paths, 1);
    EXPECT_EQ(store.Target(), "/opt/murello/murello");
}

TEST(UpdateAutoRun, AnUnknownExecutableMakesNoEntry) {
    FakeAutoRun store;
    FakePaths paths;
    paths.executable.clear();
    // With no path to write, even a set flag must leave the store untouched.
    UpdateAutoRun(store, paths, 1);
    EXPECT_TRUE(store.Calls().empty());
}

}  // namespace
}  // namespace murello
