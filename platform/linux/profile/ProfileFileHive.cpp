#include "platform/linux/profile/ProfileFileHive.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "settings/RegFile.h"
#include "settings/RegistryValue.h"

namespace murello {

namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
constexpr std::string_view kTempInfix = ".tmp.";

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    // Closes and reports whether the close succeeded (a delayed write error shows here).
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_ = -1;
};

std::string DirName(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkdir -p with mode 0700 for what it creates, as the base directory rules ask.
bool MakeDirs(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    if (errno != ENOENT) {
        return false;
    }
    const std::string parent = DirName(dir);
    if (parent != dir && !MakeDirs(parent)) {
        return false;
    }
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWhole(const std::string& path, std::string& out) {
    out.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return ReadResult::Failed;
    }
    char buf[16384];
    while (true) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadResult::Failed;
        }
        if (n == 0) {
            return ReadResult::Ok;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// A profile kept as a symbolic link (dotfiles kept in a repository of their own) is written where the
// link leads, so that the replace keeps the link instead of putting a plain file in its place. A
// dangling link still names the file to create.
std::string FollowLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            return p.string();
        }
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            return p.string();
        }
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return path;  // a loop of links: keep the name as given
}

}  // namespace

bool ProfileFileReadable(const std::string& path, std::string* why) {
    std::string text;
    switch (ReadWhole(FollowLinks(path), text)) {
        case ReadResult::Missing:
            *why = "it is not there";
            return false;
        case ReadResult::Failed:
            *why = "it cannot be read (no permission, or no plain file)";
            return false;
        case ReadResult::Ok:
            break;
    }
    if (!ParseRegFile(text)) {
        *why = "it is no registry export";
        return false;
    }
    return true;
}

// The file itself: reading, the lock, the atomic replace, setting bad files aside.
class ProfileFile {
  public:
    explicit ProfileFile(std::string path) : path_(FollowLinks(path)) {}

    const std::string& Path() const { return path_; }

    // The document as it is now; an absent file is an empty one. nullopt when the file exists but cannot
    // be read (a folder in its place, no permission), so that nobody overwrites what it holds.
    std::optional<RegFile> Read() {
        std::string text;
        switch (ReadWhole(path_, text)) {
            case ReadResult::Missing:
                return RegFile();
            case ReadResult::Failed:
                return std::nullopt;
            case ReadResult::Ok:
                break;
        }
        if (auto doc = ParseRegFile(text)) {
            return doc;
        }
        // Not a registry export: set it aside under the lock, unless a writer replaced it meanwhile.
        Fd lock = Lock();
        if (auto found = ReadLocked(); found.doc) {
            return std::move(found.doc);
        }
        return RegFile();
    }

    // Read, change, write under the lock. change returns false to give up without writing.
    RegStatus Modify(const std::function<bool(RegFile&)>& change) {
        if (path_.empty() || !MakeDirs(DirName(path_))) {
            return kErrorWriteFault;
        }
        Fd lock = Lock();
        if (!lock) {
            return kErrorWriteFault;
        }
        Found found = ReadLocked();
        std::optional<RegFile>& doc = found.doc;
        if (!doc) {
            return kErrorAccessDenied;
        }
        const std::string before = doc->Serialize();
        if (!change(*doc)) {
            return kErrorInvalidParameter;
        }
        const std::string after = doc->Serialize();
        if (after == before && found.exists) {
            return kErrorSuccess;
        }
        return Replace(after) ? kErrorSuccess : kErrorWriteFault;
    }

    // Temporary files are only ever there while their writer holds the lock; any seen under it is left
    // from a writer that died.
    void RemoveStaleTemps() {
        const std::string dir = DirName(path_);
        struct stat st {};
        if (path_.empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return;
        }
        Fd lock = Lock();
        if (!lock) {
            return;
        }
        const std::string prefix = BaseName(path_) + std::string(kTempInfix);
        std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
        if (!d) {
            return;
        }
        std::vector<std::string> stale;
        while (const dirent* e = ::readdir(d.get())) {  // NOLINT(concurrency-mt-unsafe): a stream of our own
            const std::string_view name(e->d_name);
            if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
                stale.emplace_back(name);
            }
        }
        for (const auto& name : stale) {
            ::unlinkat(::dirfd(d.get()), name.c_str(), 0);
        }
    }

  private:
    Fd Lock() {
        const std::string lockPath = path_ + ".lock";
        Fd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!fd) {
            return fd;
        }
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                return Fd();
            }
        }
        return fd;
    }

    struct Found {
        std::optional<RegFile> doc;
        bool exists = false;  // a file is there (an empty document still needs writing when not)
    };

    // With the lock held: the document, with a bad file moved aside first. No document when the file
    // cannot be read or a bad file cannot be moved aside.
    Found ReadLocked() {
        std::string text;
        switch (ReadWhole(path_, text)) {
            case ReadResult::Missing:
                return {RegFile(), false};
            case ReadResult::Failed:
                return {std::nullopt, true};
            case ReadResult::Ok:
                break;
        }
        if (auto doc = ParseRegFile(text)) {
            return {std::move(doc), true};
        }
        if (!MoveAside()) {
            return {std::nullopt, true};
        }
        return {RegFile(), false};
    }

    // "<file>.bad", or "<file>.bad.2" and up when earlier ones are there: no bad file overwrites another.
    bool MoveAside() {
        for (int n = 1; n < 1000; ++n) {
            const std::string target = path_ + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
            if (::link(path_.c_str(), target.c_str()) == 0) {
                ::unlink(path_.c_str());
                return true;
            }
            if (errno == EEXIST) {
                continue;
            }
            // A file system without hard links: rename, having checked the name is free.
            struct stat st {};
            if (::lstat(target.c_str(), &st) == 0) {
                continue;
            }
            return ::rename(path_.c_str(), target.c_str()) == 0;
        }
        return false;
    }

    bool Replace(const std::string& text) {
        const std::string dir = DirName(path_);
        std::string temp = path_ + std::string(kTempInfix) + "XXXXXX";
        Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
        if (!fd) {
            return false;
        }
        // Keep the mode of the file it replaces; a new profile is private.
        mode_t mode = 0600;
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        }
        const bool ok = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0 &&
                        fd.Close() && ::rename(temp.c_str(), path_.c_str()) == 0;
        if (!ok) {
            ::unlink(temp.c_str());
            return false;
        }
        Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dirFd) {
            ::fsync(dirFd.get());
        }
        return true;
    }

    const std::string path_;
};

namespace {

std::string JoinKey(std::string_view base, std::string_view rest) {
    std::string out(base);
    while (!rest.empty()) {
        const auto pos = rest.find('\\');
        const auto part = rest.substr(0, pos);
        if (!part.empty()) {
            out += '\\';
            out += part;
        }
        if (pos == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(pos + 1);
    }
    return out;
}

// HKEY_CURRENT_USER and its Software key are always there, as in every user's registry.
bool AlwaysThere(std::string_view key) {
    return SameRegName(key, kRoot) || SameRegName(key, std::string(kRoot) + "\\Software");
}

// Changes a write batch holds, put into the file in one Modify at its Commit.
using PendingChanges = std::vector<std::function<bool(RegFile&)>>;

// The document that reads see: the snapshot's when there is one, else the file as it is now.
class DocumentView {
  public:
    DocumentView(ProfileFile& file, const std::shared_ptr<const RegFile>& snapshot) {
        if (snapshot) {
            doc_ = snapshot.get();
        } else if ((read_ = file.Read())) {
            doc_ = &*read_;
        }
    }
    const RegFile* get() const { return doc_; }

  private:
    std::optional<RegFile> read_;
    const RegFile* doc_ = nullptr;
};

class ProfileFileKey : public RegistryKey {
  public:
    ProfileFileKey(std::shared_ptr<ProfileFile> file, std::string key,
                   std::shared_ptr<const RegFile> snapshot, std::shared_ptr<PendingChanges> pending)
        : file_(std::move(file)),
          key_(std::move(key)),
          snapshot_(std::move(snapshot)),
          pending_(std::move(pending)) {}

    RegStatus QueryValue(std::string_view name, std::uint32_t* type, std::uint8_t* data,
                         std::uint32_t* size) override {
        if (data != nullptr && size == nullptr) {
            return kErrorInvalidParameter;
        }
        const DocumentView view(*file_, snapshot_);
        const RegFile* doc = view.get();
        if (doc == nullptr) {
            return kErrorAccessDenied;
        }
        const RegData* v = doc->Find(key_, name);
        if (v == nullptr) {
            return kErrorFileNotFound;
        }
        return AnswerQuery(v->type, v->bytes, type, data, size);
    }

    RegStatus SetValue(std::string_view name, std::uint32_t type, const std::uint8_t* data,
                       std::uint32_t size) override {
        if ((data == nullptr && size != 0) || !RegFile::IsValidName(name)) {
            return kErrorInvalidParameter;
        }
        RegData value{type, data != nullptr ? std::vector<std::uint8_t>(data, data + size)
                                            : std::vector<std::uint8_t>{}};
        if (pending_) {
            pending_->push_back([key = key_, name = std::string(name), value = std::move(value)](
                                    RegFile& doc) { return doc.Set(key, name, value); });
            return kErrorSuccess;
        }
        return file_->Modify([&](RegFile& doc) { return doc.Set(key_, name, value); });
    }

    RegStatus OpenSubKey(std::string_view name, std::unique_ptr<RegistryKey>& out) override {
        return OpenKeyIn(file_, snapshot_, pending_, JoinKey(key_, name), false, out);
    }
    RegStatus CreateSubKey(std::string_view name, std::unique_ptr<RegistryKey>& out) override {
        return OpenKeyIn(file_, snapshot_, pending_, JoinKey(key_, name), true, out);
    }

    // pending: set for keys of a write batch, whose keys and values are made at its Commit.
    static RegStatus OpenKeyIn(const std::shared_ptr<ProfileFile>& file,
                               const std::shared_ptr<const RegFile>& snapshot,
                               const std::shared_ptr<PendingChanges>& pending, std::string key, bool create,
                               std::unique_ptr<RegistryKey>& out) {
        out.reset();
        if (!AlwaysThere(key)) {
            if (!RegFile::IsValidKeyPath(key)) {
                return kErrorInvalidParameter;
            }
            const DocumentView view(*file, snapshot);
            const RegFile* doc = view.get();
            if (doc == nullptr) {
                return kErrorAccessDenied;
            }
            if (!doc->HasKey(key)) {
                if (!create) {
                    return kErrorFileNotFound;
                }
                if (pending) {
                    pending->push_back([key](RegFile& d) {
                        d.AddKey(key);
                        return true;
                    });
                    out = std::make_unique<ProfileFileKey>(file, std::move(key), snapshot, pending);
                    return kErrorSuccess;
                }
                const RegStatus st = file->Modify([&](RegFile& d) {
                    d.AddKey(key);  // false when another process made it meanwhile: nothing to do
                    return true;
                });
                if (st != kErrorSuccess) {
                    return st;
                }
            }
        }
        out = std::make_unique<ProfileFileKey>(file, std::move(key), snapshot, pending);
        return kErrorSuccess;
    }

  private:
    std::shared_ptr<ProfileFile> file_;
    std::string key_;
    std::shared_ptr<const RegFile> snapshot_;  // null: every read reads the file afresh
    std::shared_ptr<PendingChanges> pending_;  // null: every write changes the file at once
};

// The file as one reading found it: keys open and values read from that document; keys are created and
// values written in the file itself, as through the hive.
class ProfileFileSnapshot : public RegistryHive {
  public:
    ProfileFileSnapshot(std::shared_ptr<ProfileFile> file, std::shared_ptr<const RegFile> doc)
        : file_(std::move(file)), doc_(std::move(doc)) {}

    RegStatus OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) override {
        return ProfileFileKey::OpenKeyIn(file_, doc_, nullptr, JoinKey(kRoot, path), false, out);
    }

  private:
    std::shared_ptr<ProfileFile> file_;
    std::shared_ptr<const RegFile> doc_;
};

// Writes held until Commit, then made in one read-modify-write of the file; reads see the file.
class ProfileFileBatch : public RegistryHive {
  public:
    explicit ProfileFileBatch(std::shared_ptr<ProfileFile> file)
        : file_(std::move(file)), pending_(std::make_shared<PendingChanges>()) {}

    RegStatus OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) override {
        return ProfileFileKey::OpenKeyIn(file_, nullptr, pending_, JoinKey(kRoot, path), false, out);
    }

    RegStatus Commit() override {
        if (pending_->empty()) {
            return kErrorSuccess;
        }
        const PendingChanges changes = std::exchange(*pending_, {});
        return file_->Modify([&changes](RegFile& doc) {
            return std::all_of(changes.begin(), changes.end(),
                               [&doc](const auto& change) { return change(doc); });
        });
    }

  private:
    std::shared_ptr<ProfileFile> file_;
    std::shared_ptr<PendingChanges> pending_;
};

}  // namespace

std::string ProfileFilePath(std::string_view appName, const char* xdgConfigHome, const char* home) {
    std::string base;
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        base = xdgConfigHome;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base + "/Murello/" + std::string(appName) + ".reg";
}

std::string ProfileFilePathFromEnvironment(std::string_view appName) {
    const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe): nobody sets the environment
    std::string pwHome;
    if (home == nullptr || home[0] != '/') {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* result = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
            result->pw_dir != nullptr) {
            pwHome = result->pw_dir;
            home = pwHome.c_str();
        }
    }
    return ProfileFilePath(appName, std::getenv("XDG_CONFIG_HOME"), home);  // NOLINT(concurrency-mt-unsafe)
}

ProfileFileHive::ProfileFileHive(std::string path) : file_(std::make_shared<ProfileFile>(std::move(path))) {
    file_->RemoveStaleTemps();
}

ProfileFileHive::~ProfileFileHive() = default;

const std::string& ProfileFileHive::Path() const {
    return file_->Path();
}

RegStatus ProfileFileHive::OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) {
    return ProfileFileKey::OpenKeyIn(file_, nullptr, nullptr, JoinKey(kRoot, path), false, out);
}

std::unique_ptr<RegistryHive> ProfileFileHive::Snapshot() {
    auto doc = file_->Read();
    if (!doc) {
        return nullptr;  // unreadable: the reads fail through the hive as they would
    }
    return std::make_unique<ProfileFileSnapshot>(file_, std::make_shared<const RegFile>(std::move(*doc)));
}

std::unique_ptr<RegistryHive> ProfileFileHive::WriteBatch() {
    return std::make_unique<ProfileFileBatch>(file_);
}

}  // namespace murello
