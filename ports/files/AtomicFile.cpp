/*
 * Replaces a file so that its name leads either to the old content or to the complete new one. The
 * constructor creates a temporary file in the target's folder, Write and WriteAt fill it, and
 * Commit flushes, closes and renames it over the target. One failed write sets failed_, after
 * which more writes and Commit are refused. Whatever ends without a successful Commit goes through
 * Discard, which removes the temporary file.
 */
#include "ports/AtomicFile.h"

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <utility>

#include "ports/files/FileCalls.h"

namespace murello {

namespace {

// Tries this many names before giving up: only a folder flooded with names of ours takes them all.
constexpr int kTempAttempts = 100;

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Random between processes (the seed) and between calls of one process (the counter).
std::uint64_t NextDraw() {
    static const std::uint64_t seed = [] {
        std::uint64_t s =
            static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            s ^= (std::uint64_t{device()} << 32) | device();
        } catch (...) {  // NOLINT(bugprone-empty-catch): no device; the clock and the counter serve
        }
        return Mix(s);
    }();
    static std::atomic<std::uint64_t> counter{0};
    // Each call, on any thread, takes its own counter value, and Mix maps different inputs to
    // different results, so draws repeat only once the counter wraps.
    return Mix(seed + counter.fetch_add(1, std::memory_order_relaxed));
}

std::string Suffix(std::uint64_t draw) {
    static constexpr std::string_view kLetters =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string out(kAtomicTempInfix);
    // Base 62, lowest digit first: a draw of 63 gives 1, 1 and then four zeros, so "110000".
    for (int i = 0; i < 6; ++i) {
        out += kLetters[draw % kLetters.size()];
        draw /= kLetters.size();
    }
    return out;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, AtomicFileOptions options)
    : target_(std::move(target)), options_(std::move(options)) {
    if (!target_.has_filename()) {
        return;
    }
    std::optional<std::uint32_t> mode = options_.mode;
    // The mode of a file already at the target wins over options_.mode, which serves when there is
    // none to read.
    if (options_.keepMode) {
        if (const auto kept = files::ModeOf(target_)) {
            mode = kept;
        }
    }
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        std::filesystem::path temp = target_;
        temp += Suffix(options_.draw ? options_.draw() : NextDraw());
        bool taken = false;
        handle_ = files::CreateNew(temp, mode, taken);
        if (handle_ != kNoHandle) {
            temp_ = std::move(temp);
            return;
        }
        // Only a name in use is worth another draw; a missing folder, say, would fail under any
        // name.
        if (!taken) {
            return;
        }
    }
}

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (!IsOpen() || failed_) {
        return false;
    }
    failed_ = !files::WriteAll(handle_, data, size);
    return !failed_;
}

bool AtomicFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (!IsOpen() || failed_) {
        return false;
    }
    failed_ = !files::WriteAllAt(handle_, offset, data, size);
    return !failed_;
}

bool AtomicFile::Commit() {
    if (!IsOpen() || failed_) {
        Discard();
        return false;
    }
    const bool flushed = options_.flush == AtomicFlush::None || files::FlushToDisk(handle_);
    // Closed even when the flush failed, and handle_ is emptied first, so that Discard cannot
    // close it a second time.
    const bool closed = files::Close(std::exchange(handle_, kNoHandle));
    if (!flushed || !closed ||
        !files::Replace(temp_, target_, options_.flush == AtomicFlush::ContentsAndName)) {
        Discard();
        return false;
    }
    // The rename has used up this name; clearing it leaves the destructor nothing to remove.
    temp_.clear();
    return true;
}

void AtomicFile::Discard() {
    if (IsOpen()) {
        static_cast<void>(files::Close(std::exchange(handle_, kNoHandle)));
    }
    if (!temp_.empty()) {
        files::Remove(temp_);
        temp_.clear();
    }
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         AtomicFileOptions options) {
    AtomicFile file(target, std::move(options));
    return file.Write(bytes.data(), bytes.size()) && file.Commit();
}

}  // namespace murello
