#include "platform/linux/base/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"

namespace murello::linuxbase {
namespace {

// Whether a separate process sees another instance (the lock is per open file, and a forked child
// with its own InstanceLock must be refused while the parent holds it).
bool ChildSeesAnotherInstance(const std::string& dir) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        InstanceLock lock(dir);
        ::_exit(lock.AnotherInstanceRuns() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(InstanceLock, OneHolderAtATimeAndReleasedWithItsOwner) {
    murello::testing::TempDir dir;
    {
        InstanceLock first(dir.path());
        EXPECT_FALSE(first.AnotherInstanceRuns());
        EXPECT_TRUE(first.Held());
        EXPECT_TRUE(ChildSeesAnotherInstance(dir.path()));
        InstanceLock second(dir.path());
        EXPECT_TRUE(second.AnotherInstanceRuns());
        EXPECT_FALSE(second.Held());
    }
    // The file is left behind on purpose: a stale file must not block the next start.
    EXPECT_TRUE(std::filesystem::exists(dir / "murello.lock"));
    EXPECT_FALSE(ChildSeesAnotherInstance(dir.path()));
    InstanceLock again(dir.path());
    EXPECT_FALSE(again.AnotherInstanceRuns());
}

TEST(InstanceLock, MakesAMissingRuntimeFolderPrivate) {
    murello::testing::TempDir dir;
    const std::string runtime = dir / "run/user";
    InstanceLock lock(runtime);
    EXPECT_FALSE(lock.AnotherInstanceRuns());
    struct stat st {};
    ASSERT_EQ(::stat(runtime.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(InstanceLock, UnusableFolderLetsTheProgramRun) {
    murello::testing::TempDir dir;
    std::ofstream(dir / "not-a-folder") << "x";
    InstanceLock lock(dir / "not-a-folder");
    EXPECT_FALSE(lock.AnotherInstanceRuns());
    InstanceLock none("");
    EXPECT_FALSE(none.AnotherInstanceRuns());
}

TEST(InstanceLock, DoesNotFollowASymlinkPlantedAsTheLock) {
    murello::testing::TempDir dir;
    std::ofstream(dir / "victim") << "keep";
    std::filesystem::create_symlink(dir / "victim", dir / "murello.lock");
    InstanceLock lock(dir.path());
    EXPECT_FALSE(lock.AnotherInstanceRuns());
    EXPECT_FALSE(lock.Held());
}

TEST(LockFolder, PrefersTheRuntimeFolder) {
    EXPECT_EQ(LockFolder("/run/user/1", "/home/u/.cache"), "/run/user/1");
    EXPECT_EQ(LockFolder("", "/home/u/.cache"), "/home/u/.cache/Murello");
    EXPECT_EQ(LockFolder("", ""), "");
}

}  // namespace
}  // namespace murello::linuxbase
