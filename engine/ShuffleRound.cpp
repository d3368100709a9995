#include "engine/ShuffleRound.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/StateFile.h"

namespace murello {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "murello shuffle round 1";

void AppendKey(std::string& text, std::uint64_t key) {
    char digits[17];
    const auto [end, result] = std::to_chars(digits, digits + 16, key, 16);
    const std::size_t length = static_cast<std::size_t>(end - digits);
    text.append(16 - length, '0');
    text.append(digits, length);
    text += '\n';
}

}  // namespace

std::uint64_t PictureKey(std::string_view listedPath) {
    // FNV-1a: stable across runs and builds, which std::hash is not.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : listedPath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

ShuffleRound::ShuffleRound(fs::path stateFile) : file_(std::move(stateFile)) {}

bool ShuffleRound::Load() {
    shown_.clear();
    unsaved_.clear();
    rewrite_ = true;
    std::error_code error;
    // A link, a pipe or a device could point anywhere or block the read: only a plain file is read.
    const fs::file_status status = fs::symlink_status(file_, error);
    if (error || !fs::is_regular_file(status)) {
        return false;
    }
    const std::uintmax_t size = fs::file_size(file_, error);
    if (error || size > kMaxShuffleStateBytes) {
        return false;
    }
    std::ifstream in(file_, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        return false;
    }
    std::string_view rest(text);
    const auto nextLine = [&rest](std::string_view& line) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            return false;  // a line without its end: the file was cut off
        }
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader) {
        return false;
    }
    std::unordered_set<std::uint64_t> keys;
    while (!rest.empty()) {
        std::uint64_t key = 0;
        if (!nextLine(line) || line.size() != 16) {
            return false;
        }
        const auto [end, result] = std::from_chars(line.data(), line.data() + line.size(), key, 16);
        if (result != std::errc() || end != line.data() + line.size()) {
            return false;
        }
        keys.insert(key);
    }
    shown_ = std::move(keys);
    // Extended from here on while it stays as read; a key read twice makes the file longer than the round.
    rewrite_ = shown_.size() * 17 + kHeader.size() + 1 != size;
    savedBytes_ = size;
    return true;
}

bool ShuffleRound::Save() {
    if (!rewrite_) {
        if (unsaved_.empty()) {
            return true;
        }
        // Only onto the plain file of our last write, of the size it had then: anything else is replaced.
        std::error_code error;
        const fs::file_status status = fs::symlink_status(file_, error);
        if (!error && fs::is_regular_file(status) && fs::file_size(file_, error) == savedBytes_ && !error) {
            std::string text;
            text.reserve(unsaved_.size() * 17);
            for (const std::uint64_t key : unsaved_) {
                AppendKey(text, key);
            }
            std::ofstream out(file_, std::ios::binary | std::ios::app);
            if (out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.flush()) {
                savedBytes_ += text.size();
                unsaved_.clear();
                return true;
            }
        }
    }
    return Rewrite();
}

bool ShuffleRound::Rewrite() {
    std::string text(kHeader);
    text += '\n';
    text.reserve(text.size() + shown_.size() * 17);
    for (const std::uint64_t key : shown_) {
        AppendKey(text, key);
    }
    // A reader finds the old round or the new one; a folder that cannot be written leaves the old file.
    if (!WriteStateFile(file_, text)) {
        return false;
    }
    savedBytes_ = text.size();
    unsaved_.clear();
    rewrite_ = false;
    return true;
}

std::vector<std::uint32_t> ShuffleRound::BeginDraw(const std::vector<std::uint64_t>& keys) {
    // Removed pictures leave the round, so it never grows past the folder. A sorted copy of the keys is a
    // fifth of the memory of a set of them.
    std::vector<std::uint64_t> listed(keys);
    std::sort(listed.begin(), listed.end());
    if (std::erase_if(shown_, [&listed](std::uint64_t key) {
            return !std::binary_search(listed.begin(), listed.end(), key);
        }) != 0) {
        rewrite_ = true;
    }
    std::vector<std::uint32_t> open;
    open.reserve(keys.size() - std::min(keys.size(), shown_.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (shown_.count(keys[i]) == 0) {
            open.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return open;
}

std::optional<std::size_t> ShuffleRound::Draw(std::vector<std::uint32_t>& open, std::size_t listed,
                                              std::mt19937_64& random) {
    if (listed == 0) {
        return std::nullopt;
    }
    if (open.empty()) {
        shown_.clear();
        unsaved_.clear();
        rewrite_ = true;
        open.resize(listed);
        for (std::size_t i = 0; i < listed; ++i) {
            open[i] = static_cast<std::uint32_t>(i);
        }
    }
    std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
    const std::size_t at = pick(random);
    const std::size_t chosen = open[at];
    open[at] = open.back();
    open.pop_back();
    return chosen;
}

}  // namespace murello
