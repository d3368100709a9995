// The folder watch of the Windows program: what appears in the folder (and, when asked, below it) wakes
// the walk from the watch's own thread; a watch that is gone wakes nobody.
#include "platform/win32/base/DirectoryFolderWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/win32/Win32Fixtures.h"

namespace murello::win32 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Wakes {
    std::mutex mutex;
    std::condition_variable woken;
    int count = 0;
    FolderWatchWake Wake() {
        return [this] {
            {
                std::lock_guard lock(mutex);
                ++count;
            }
            woken.notify_all();
        };
    }
    bool Soon(int atLeast) {
        std::unique_lock lock(mutex);
        return woken.wait_for(lock, 5s, [&] { return count >= atLeast; });
    }
    int Count() {
        std::lock_guard lock(mutex);
        return count;
    }
};

TEST(DirectoryFolderWatch, APictureThatAppearsBelowTheFolderWakesTheWalk) {
    testing::TempFolder dir;
    fs::create_directories(dir.path() / L"a" / L"deep");
    Wakes wakes;
    auto watch = WatchFolder(dir.Utf8Path(), true, wakes.Wake());
    ASSERT_NE(watch, nullptr);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(wakes.Count(), 0);
    EXPECT_FALSE(watch->Changed());
    std::ofstream(dir.path() / L"a" / L"deep" / L"new.jpg") << "x";
    ASSERT_TRUE(wakes.Soon(1));
    EXPECT_TRUE(watch->Changed());
    // Reported again after the first report: the watch asks anew each time.
    std::this_thread::sleep_for(100ms);
    const int before = wakes.Count();
    fs::rename(dir.path() / L"a" / L"deep" / L"new.jpg", dir.path() / L"moved.jpg");
    EXPECT_TRUE(wakes.Soon(before + 1));
    watch.reset();
    std::this_thread::sleep_for(100ms);
    const int gone = wakes.Count();
    std::ofstream(dir.path() / L"later.jpg") << "x";
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(wakes.Count(), gone);
}

TEST(DirectoryFolderWatch, WithoutSubfoldersOnlyTheFolderItself) {
    testing::TempFolder dir;
    fs::create_directories(dir.path() / L"a");
    Wakes wakes;
    auto watch = WatchFolder(dir.Utf8Path(), false, wakes.Wake());
    ASSERT_NE(watch, nullptr);
    std::ofstream(dir.path() / L"a" / L"inner.jpg") << "x";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(wakes.Count(), 0);
    std::ofstream(dir.path() / L"top.jpg") << "x";
    EXPECT_TRUE(wakes.Soon(1));
}

// A local tree within the bound is covered; over it the walk's slower re-walk stays.
TEST(DirectoryFolderWatch, CoversALocalTreeWithinTheBound) {
    testing::TempFolder dir;
    fs::create_directories(dir.path() / L"a" / L"deep");
    EXPECT_TRUE(WatchFolder(dir.Utf8Path(), true)->CoversTree());
    EXPECT_TRUE(WatchFolder(dir.Utf8Path(), false)->CoversTree());
    EXPECT_FALSE(WatchFolder(dir.Utf8Path(), true, {}, 2)->CoversTree());
}

TEST(DirectoryFolderWatch, AFolderThatIsNotThereOrAFileCannotBeWatched) {
    testing::TempFolder dir;
    EXPECT_EQ(WatchFolder(Utf8((dir.path() / L"missing").wstring()), true), nullptr);
    std::ofstream(dir.path() / L"file") << "x";
    EXPECT_EQ(WatchFolder(Utf8((dir.path() / L"file").wstring()), false), nullptr);
}

}  // namespace
}  // namespace murello::win32
