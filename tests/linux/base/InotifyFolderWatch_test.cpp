#include "platform/linux/base/InotifyFolderWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "TempDir.h"

namespace murello::linuxbase {
namespace {

namespace fs = std::filesystem;

// The kernel queues the event before the call that made it returns; a short wait covers a slow machine.
bool ChangedSoon(FolderWatch& watch) {
    for (int i = 0; i < 100; ++i) {
        if (watch.Changed()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(InotifyFolderWatch, ReportsWhatAppearsInTheFolderAndItsSubfolders) {
    murello::testing::TempDir dir;
    const fs::path root(dir.path());
    fs::create_directories(root / "a" / "deep");
    auto watch = WatchFolder(root.string(), true);
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->Changed());
    std::ofstream(root / "a" / "deep" / "new.jpg") << "x";
    EXPECT_TRUE(ChangedSoon(*watch));
    // The file's making and closing may come apart; once both are taken, nothing more is told.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    watch->Changed();
    EXPECT_FALSE(watch->Changed());
    fs::rename(root / "a" / "deep" / "new.jpg", root / "moved.jpg");
    EXPECT_TRUE(ChangedSoon(*watch));
    fs::create_directory(root / "b");  // a new subfolder shows in its parent
    EXPECT_TRUE(ChangedSoon(*watch));
}

// The watch's thread wakes whoever waits, with no call to Changed() in between: the walk sleeps until then.
TEST(InotifyFolderWatch, WakesAtAChangeAndNeverAfterItIsGone) {
    murello::testing::TempDir dir;
    const fs::path root(dir.path());
    fs::create_directories(root / "a");
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    auto watch = WatchFolder(root.string(), true, [&] {
        {
            std::lock_guard lock(mutex);
            ++wakes;
        }
        woken.notify_all();
    });
    ASSERT_NE(watch, nullptr);
    std::ofstream(root / "a" / "new.jpg") << "x";
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(woken.wait_for(lock, std::chrono::seconds(5), [&] { return wakes > 0; }));
    }
    EXPECT_TRUE(watch->Changed());
    watch.reset();
    const int before = wakes;
    std::ofstream(root / "a" / "later.jpg") << "x";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    EXPECT_EQ(wakes, before);
}

TEST(InotifyFolderWatch, WithoutSubfoldersOrOverTheBoundOnlyTheFolderItself) {
    murello::testing::TempDir dir;
    const fs::path root(dir.path());
    fs::create_directories(root / "a");
    for (const bool subfolders : {false, true}) {
        // With subfolders, a bound of one folder: the folder itself only.
        auto watch = subfolders ? WatchFolder(root.string(), true, {}, 1) : WatchFolder(root.string(), false);
        ASSERT_NE(watch, nullptr);
        // Without subfolders the folder is all the walk lists; over the bound the rest is not watched.
        EXPECT_EQ(watch->CoversTree(), !subfolders);
        std::ofstream(root / "a" / "inner.jpg") << "x";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(watch->Changed());
        std::ofstream(root / "top.jpg") << "x";
        EXPECT_TRUE(ChangedSoon(*watch));
        fs::remove(root / "a" / "inner.jpg");
        fs::remove(root / "top.jpg");
        while (watch->Changed()) {
        }
    }
}

// What the watch cannot see keeps the walk's slower re-walk: a folder reached through a link.
TEST(InotifyFolderWatch, CoversTheTreeUnlessAFolderIsReachedThroughALink) {
    murello::testing::TempDir dir;
    const fs::path root(dir.path());
    fs::create_directories(root / "tree" / "a" / "deep");
    fs::create_directories(root / "elsewhere");
    EXPECT_TRUE(WatchFolder((root / "tree").string(), true)->CoversTree());
    fs::create_directory_symlink(root / "elsewhere", root / "tree" / "a" / "link");
    EXPECT_FALSE(WatchFolder((root / "tree").string(), true)->CoversTree());
    EXPECT_TRUE(WatchFolder((root / "tree").string(), false)->CoversTree());
}

TEST(InotifyFolderWatch, AFolderThatIsNotThereCannotBeWatched) {
    murello::testing::TempDir dir;
    EXPECT_EQ(WatchFolder((fs::path(dir.path()) / "missing").string(), true), nullptr);
    std::ofstream(fs::path(dir.path()) / "file") << "x";
    EXPECT_EQ(WatchFolder((fs::path(dir.path()) / "file").string(), false), nullptr);
}

}  // namespace
}  // namespace murello::linuxbase
