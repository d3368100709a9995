#include "platform/linux/profile/ProfileFileHive.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/linux/base/UniqueFd.h"
#include "ports/AtomicFile.h"
#include "settings/RegFile.h"
#include "settings/RegistryValue.h"

namespace murello::linuxprofile {

namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

using linuxbase::UniqueFd;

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

// A profile is read whole; one this large is no profile that grew by use, and is not read.
std::string TooLargeText() {
    return "is larger than " + std::to_string(kMaxProfileBytes >> 20) + " MB";
}

// What makes one version of the file: a write in place changes size or times, a replace the inode.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
    static FileIdentity Of(const struct stat& st) {
        const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
        return {st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
    }
};

// Why a file in the profile's place cannot be read as one: empty when it is a plain file.
std::string NotPlainFile(const struct stat& st) {
    if (S_ISREG(st.st_mode)) {
        return {};
    }
    return S_ISDIR(st.st_mode) ? "is a folder" : "is a pipe, a device or a socket, not a plain file";
}

enum class FileState {
    Missing,     // nothing there: an empty profile
    Document,    // a registry export
    NotProfile,  // a plain file that is no registry export (or too large to be one)
    Unreadable,  // a folder, a special file, a loop of links, no permission
};

struct Loaded {
    FileState state = FileState::Missing;
    std::shared_ptr<RegFile> doc;  // Document; changed only by a write that took it over
    FileIdentity identity;         // Document
    std::string why;               // NotProfile, Unreadable: as said to the user
};

// Reads path as a profile. Nothing that could block is opened: the file is looked at first, and opened
// without waiting, so a pipe put in its place cannot hang the program. A file whose identity is known's
// is not read again.
Loaded LoadFile(const std::string& path, const Loaded* known) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return {};
        }
        if (error == ELOOP) {
            return {FileState::Unreadable, nullptr, {}, "is a loop of links"};
        }
        return {
            FileState::Unreadable, nullptr, {}, "cannot be read: " + std::generic_category().message(error)};
    }
    if (std::string why = NotPlainFile(st); !why.empty()) {
        return {FileState::Unreadable, nullptr, {}, std::move(why)};
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxProfileBytes) {
        return {FileState::NotProfile, nullptr, {}, TooLargeText()};
    }
    if (known != nullptr && known->state == FileState::Document && known->identity == FileIdentity::Of(st)) {
        return *known;
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        const int error = errno;
        if (error == ENOENT) {
            return {};
        }
        return {
            FileState::Unreadable, nullptr, {}, "cannot be read: " + std::generic_category().message(error)};
    }
    // Replaced between the look and the open: what was opened is what counts.
    if (::fstat(fd.get(), &st) != 0) {
        return {
            FileState::Unreadable, nullptr, {}, "cannot be read: " + std::generic_category().message(errno)};
    }
    if (std::string why = NotPlainFile(st); !why.empty()) {
        return {FileState::Unreadable, nullptr, {}, std::move(why)};
    }
    std::string text;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {FileState::Unreadable,
                    nullptr,
                    {},
                    "cannot be read: " + std::generic_category().message(errno)};
        }
        if (n == 0) {
            break;
        }
        if (text.size() + static_cast<std::size_t>(n) > kMaxProfileBytes) {
            return {FileState::NotProfile, nullptr, {}, TooLargeText()};
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    auto doc = ParseRegFile(text);
    if (!doc) {
        return {FileState::NotProfile, nullptr, {}, "is no registry export"};
    }
    return {FileState::Document, std::make_shared<RegFile>(std::move(*doc)), FileIdentity::Of(st), {}};
}

// Whether the plain file at path holds exactly text (a write that would change nothing is not made).
bool HoldsText(const std::string& path, std::string_view text) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) != text.size()) {
        return false;
    }
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0 && text.empty();
        }
        const auto got = static_cast<std::size_t>(n);
        if (got > text.size() || text.substr(0, got) != std::string_view(buf, got)) {
            return false;
        }
        text.remove_prefix(got);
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
    return path;  // a loop of links: the name as given, which then cannot be read
}

std::string SameFolderKey(const std::string& dir) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(dir, ec);
    return ec ? dir : canonical.lexically_normal().string();
}

}  // namespace

// The file itself: reading, the lock, the atomic replace, setting bad files aside. The file is read
// again only when it changed (another inode, size or time) or the watch said so (Forget): reading a
// large profile at every look would cost seconds.
class ProfileFile {
  public:
    ProfileFile(std::string path, Diagnostics* diagnostics)
        : given_(std::move(path)), diagnostics_(diagnostics != nullptr ? diagnostics : &stderr_) {}

    const std::string& Path() const { return given_; }

    // The document as it is now; an absent file is an empty one. Null when the file exists but cannot
    // be taken up (a folder or a pipe in its place, no permission, someone else's file that is no
    // profile), so that nobody overwrites what it holds.
    std::shared_ptr<const RegFile> Read() {
        std::lock_guard guard(mutex_);
        const std::string target = FollowLinks(given_);
        Loaded loaded = Load(target);
        if (loaded.state == FileState::NotProfile) {
            // Set aside under the lock, unless a writer replaced it meanwhile.
            UniqueFd lock = Lock();
            if (!lock) {
                return nullptr;
            }
            Found found = ReadLocked(target);
            return found.doc ? std::make_shared<const RegFile>(std::move(*found.doc)) : nullptr;
        }
        return Taken(target, loaded);
    }

    // Whether the file can be taken up as it is now; reads only, sets nothing aside. why: the reason
    // when it cannot, which the caller says (it is then not said here again).
    bool Readable(std::string* why) {
        std::lock_guard guard(mutex_);
        const std::string target = FollowLinks(given_);
        const Loaded loaded = Load(target);
        switch (loaded.state) {
            case FileState::Document:
                said_.clear();
                return true;
            case FileState::Missing:
                *why = "is not there";
                return false;
            case FileState::NotProfile:
            case FileState::Unreadable:
                *why = loaded.why;
                said_ = Described(target, loaded.why);
                return false;
        }
        return false;
    }

    // The watch saw the file change: the next look reads it whatever its identity.
    void Forget() {
        std::lock_guard guard(mutex_);
        known_ = Loaded{};
    }

    // Read, change, write under the lock. change returns false to give up without writing.
    RegStatus Modify(const std::function<bool(RegFile&)>& change) {
        std::lock_guard guard(mutex_);
        if (given_.empty() || !MakeDirs(DirName(given_))) {
            return kErrorWriteFault;
        }
        UniqueFd lock = Lock();
        if (!lock) {
            return kErrorWriteFault;
        }
        const std::string target = FollowLinks(given_);
        Found found = ReadLocked(target);
        std::optional<RegFile>& doc = found.doc;
        if (!doc) {
            return kErrorAccessDenied;
        }
        if (!change(*doc)) {
            known_ = Loaded{};  // the document may have been taken over and changed in part
            return kErrorInvalidParameter;
        }
        const std::string after = doc->Serialize();
        if (!(found.exists && HoldsText(target, after)) &&
            (!MakeDirs(DirName(target)) || !Replace(target, after))) {
            return kErrorWriteFault;
        }
        // What was written (or found already there) is what the next look finds, unless the file
        // changes again.
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0) {
            known_ = {
                FileState::Document, std::make_shared<RegFile>(std::move(*doc)), FileIdentity::Of(st), {}};
        }
        return kErrorSuccess;
    }

    // Temporary files are only ever there while their writer holds the lock; any seen under it is left
    // from a writer that died.
    void RemoveStaleTemps() {
        std::lock_guard guard(mutex_);
        const std::string target = FollowLinks(given_);
        const std::string dir = DirName(target);
        struct stat st {};
        if (given_.empty() || ::stat(DirName(given_).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return;
        }
        UniqueFd lock = Lock();
        if (!lock) {
            return;
        }
        const std::string prefix = BaseName(target) + std::string(kAtomicTempInfix);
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
    // With mutex_ held: the file at target, read again only when it changed since the last look.
    Loaded Load(const std::string& target) {
        Loaded loaded = LoadFile(
            target, known_.state == FileState::Document && knownTarget_ == target ? &known_ : nullptr);
        if (loaded.state == FileState::Document) {
            known_ = loaded;
            knownTarget_ = target;
        }
        return loaded;
    }

    // The document to give for what Load found, saying once why there is none.
    std::shared_ptr<const RegFile> Taken(const std::string& target, const Loaded& loaded) {
        switch (loaded.state) {
            case FileState::Document:
                said_.clear();
                return loaded.doc;
            case FileState::Missing:
                said_.clear();
                return std::make_shared<const RegFile>();
            case FileState::NotProfile:
            case FileState::Unreadable:
                SayOnce(
                    Described(target, loaded.why),
                    Described(target, loaded.why) + "; it is left as it is, and the settings are not kept");
                return nullptr;
        }
        return nullptr;
    }

    std::string Described(const std::string& target, const std::string& why) const {
        if (target == given_) {
            return "the profile " + given_ + " " + why;
        }
        return "the profile " + given_ + " leads to " + target + ", which " + why;
    }

    // cause: what the line is about, so that the same cause is not said again.
    void SayOnce(const std::string& cause, const std::string& line) {
        if (cause == said_) {
            return;
        }
        said_ = cause;
        diagnostics_->Say(line);
    }

    // The lock lives in our own folder, beside the name the profile is known by, also when that is a link
    // to a file elsewhere.
    UniqueFd Lock() {
        const std::string lockPath = given_ + ".lock";
        UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
        if (!fd) {
            return fd;
        }
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                return UniqueFd();
            }
        }
        return fd;
    }

    struct Found {
        std::optional<RegFile> doc;
        bool exists = false;  // a file is there (an empty document still needs writing when not)
    };

    // Only a file in our own folder is ours to set aside; elsewhere (a link's target) a file that is no
    // profile may be anything of the user's.
    bool InOwnFolder(const std::string& target) const {
        return target == given_ || SameFolderKey(DirName(target)) == SameFolderKey(DirName(given_));
    }

    // With the lock held: the document, with a bad file moved aside first. No document when the file
    // cannot be read or a bad file cannot (or may not) be moved aside.
    Found ReadLocked(const std::string& target) {
        Loaded loaded = Load(target);
        switch (loaded.state) {
            case FileState::Missing:
                said_.clear();
                return {RegFile(), false};
            case FileState::Document:
                said_.clear();
                // A large document costs more to copy than to write: one that nobody else holds (no
                // snapshot) is taken over, and the write puts its result back.
                known_ = Loaded{};
                if (loaded.doc.use_count() == 1) {
                    return {std::move(*loaded.doc), true};
                }
                return {*loaded.doc, true};
            case FileState::Unreadable:
                Taken(target, loaded);
                return {std::nullopt, true};
            case FileState::NotProfile:
                break;
        }
        if (!InOwnFolder(target)) {
            Taken(target, loaded);
            return {std::nullopt, true};
        }
        const std::optional<std::string> aside = MoveAside(target);
        if (!aside) {
            SayOnce(Described(target, loaded.why),
                    Described(target, loaded.why) + " and could not be set aside; it is left as it is");
            return {std::nullopt, true};
        }
        said_.clear();
        diagnostics_->Say(Described(target, loaded.why) + "; it was kept as " + *aside +
                          " and the profile begins anew");
        return {RegFile(), false};
    }

    // "<file>.bad", or "<file>.bad.2" and up when earlier ones are there: no bad file overwrites another.
    // Gives the name it was kept under.
    static std::optional<std::string> MoveAside(const std::string& path) {
        for (int n = 1; n < 1000; ++n) {
            const std::string target = path + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
            if (::link(path.c_str(), target.c_str()) == 0) {
                ::unlink(path.c_str());
                return target;
            }
            if (errno == EEXIST) {
                continue;
            }
            // A file system without hard links: rename, having checked the name is free.
            struct stat st {};
            if (::lstat(target.c_str(), &st) == 0) {
                continue;
            }
            if (::rename(path.c_str(), target.c_str()) == 0) {
                return target;
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    // Written beside the file it replaces (where a link leads), so that the rename stays in one folder;
    // with the mode of the file it replaces, and private when new.
    static bool Replace(const std::string& path, const std::string& text) {
        return WriteFileAtomically(path, text, {AtomicFlush::ContentsAndName, 0600, true});
    }

    const std::string given_;
    StderrDiagnostics stderr_;
    Diagnostics* diagnostics_;
    std::mutex mutex_;  // the file's state, for whoever holds the hive
    Loaded known_;      // the last document read or written, and the file's identity then
    std::string knownTarget_;
    std::string said_;  // what was last said of a file that cannot be taken up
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
    DocumentView(ProfileFile& file, const std::shared_ptr<const RegFile>& snapshot)
        : doc_(snapshot ? snapshot : file.Read()) {}
    const RegFile* get() const { return doc_.get(); }

  private:
    std::shared_ptr<const RegFile> doc_;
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

ProfileFileHive::ProfileFileHive(std::string path, Diagnostics* diagnostics)
    : file_(std::make_shared<ProfileFile>(std::move(path), diagnostics)) {
    file_->RemoveStaleTemps();
}

bool ProfileFileHive::Readable(std::string* why) {
    return file_->Readable(why);
}

void ProfileFileHive::Forget() {
    file_->Forget();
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
    return std::make_unique<ProfileFileSnapshot>(file_, std::move(doc));
}

std::unique_ptr<RegistryHive> ProfileFileHive::WriteBatch() {
    return std::make_unique<ProfileFileBatch>(file_);
}

}  // namespace murello::linuxprofile
