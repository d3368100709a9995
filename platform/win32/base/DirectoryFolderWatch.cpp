#include "platform/win32/base/DirectoryFolderWatch.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/win32/base/Handles.h"
#include "platform/win32/base/WideText.h"

namespace murello::win32 {

namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES;

// Wine adds a subfolder to a tree watch only once something opens that subfolder after the watch began
// (Windows watches the whole tree by itself): under Wine each subfolder is opened once.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Goes through the subfolders, up to maxFolders, opening each under Wine; true when the tree watch sees
// them all: none over the bound, none reached through a link (the watch does not follow one, the walk
// does), and the listing whole.
bool TreeCovered(const std::wstring& folder, std::size_t maxFolders, bool openEach) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::size_t folders = 1;
    fs::recursive_directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        if (!it->is_directory(kindError)) {
            continue;
        }
        if (it->is_symlink(kindError) || folders >= maxFolders) {
            return false;
        }
        if (openEach) {
            const UniqueHandle opened = OwnHandle(
                CreateFileW(it->path().c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            if (!opened) {
                return false;
            }
        }
        ++folders;
    }
    return !error;
}

// A share reports only what its server chooses to; such a folder keeps the slower re-walk.
bool OnNetworkDrive(const std::wstring& folder) {
    if (folder.starts_with(L"\\\\")) {
        return true;
    }
    if (folder.size() < 2 || folder[1] != L':') {
        return true;  // unknown: taken as not watched
    }
    const std::wstring root = folder.substr(0, 2) + L"\\";
    return GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

class DirectoryFolderWatch final : public FolderWatch {
  public:
    DirectoryFolderWatch(UniqueHandle folder, UniqueHandle done, UniqueHandle stop, bool subfolders,
                         FolderWatchWake wake, const std::wstring& path)
        : folder_(std::move(folder)),
          done_(std::move(done)),
          stop_(std::move(stop)),
          subfolders_(subfolders),
          wake_(std::move(wake)),
          path_(path) {}
    ~DirectoryFolderWatch() override {
        if (waiter_.joinable()) {
            SetEvent(stop_.get());
            waiter_.join();
        }
        if (pending_) {
            // No thread (it could not start): the request still writes into buffer_ until it is cancelled.
            Cancel();
        }
    }
    DirectoryFolderWatch(const DirectoryFolderWatch&) = delete;
    DirectoryFolderWatch& operator=(const DirectoryFolderWatch&) = delete;

    // Asks for the next report; false when the folder takes no change requests.
    bool Arm() {
        ResetEvent(done_.get());
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = done_.get();
        pending_ = ReadDirectoryChangesW(folder_.get(), buffer_, sizeof buffer_, subfolders_ ? TRUE : FALSE,
                                         kChanges, nullptr, &overlapped_, nullptr) != FALSE;
        return pending_;
    }

    void Start() {
        try {
            waiter_ = std::thread([this] { Wait(); });
        } catch (const std::system_error&) {
            // No thread: nothing wakes the walk, whose slower re-walk still comes.
        }
    }

    bool Changed() override { return changed_.exchange(false); }
    bool CoversTree() const override { return covers_; }

    // Called once, after Arm() and before Start().
    void CheckCoverage(std::size_t maxFolders) {
        covers_ = pending_ && !OnNetworkDrive(path_) &&
                  (!subfolders_ || TreeCovered(path_, maxFolders, UnderWine()));
    }

  private:
    void Wait() {
        const HANDLE events[2] = {stop_.get(), done_.get()};
        for (;;) {
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                break;  // stopped (or the wait failed)
            }
            DWORD bytes = 0;
            const bool read = GetOverlappedResult(folder_.get(), &overlapped_, &bytes, FALSE) != FALSE;
            pending_ = false;
            // What changed is not looked at: any report says walk again. No bytes means the system's
            // buffer ran over, which says the same; a failed request (the folder went) too, once.
            changed_.store(true);
            if (wake_) {
                wake_();
            }
            if (!read || !Arm()) {
                break;
            }
        }
        if (pending_) {
            Cancel();
        }
    }

    // The buffer must outlive the request: cancelled, then waited for. CancelIoEx: the first request
    // was made on the thread that made the watch, which CancelIo would not reach.
    void Cancel() {
        CancelIoEx(folder_.get(), &overlapped_);
        DWORD bytes = 0;
        GetOverlappedResult(folder_.get(), &overlapped_, &bytes, TRUE);
        pending_ = false;
    }

    UniqueHandle folder_;
    UniqueHandle done_;
    UniqueHandle stop_;
    bool subfolders_;
    FolderWatchWake wake_;
    std::wstring path_;
    bool covers_ = false;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
    alignas(DWORD) unsigned char buffer_[16 * 1024] = {};
    std::atomic<bool> changed_{false};
    std::thread waiter_;
};

}  // namespace

std::unique_ptr<FolderWatch> WatchFolder(const std::string& folder, bool subfolders, FolderWatchWake wake,
                                         std::size_t maxFolders) {
    const std::wstring path = Wide(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return nullptr;
    }
    UniqueHandle handle = OwnHandle(
        CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    UniqueHandle done = OwnHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle stop = OwnHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!handle || !done || !stop) {
        return nullptr;
    }
    auto watch = std::make_unique<DirectoryFolderWatch>(std::move(handle), std::move(done), std::move(stop),
                                                        subfolders, std::move(wake), path);
    // Armed before it is handed out, so that nothing made from now on goes unreported.
    if (watch->Arm()) {
        watch->CheckCoverage(maxFolders);
        watch->Start();
    }
    return watch;
}

}  // namespace murello::win32
