#include "engine/ShuffleRound.h"

#include <charconv>
#include <string>

#include "engine/StateFile.h"

namespace murello {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "murello shuffle round 1";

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
    StateFileRead why = StateFileRead::Read;
    const std::optional<std::string> text = ReadStateFile(file_, kMaxShuffleStateBytes, why);
    if (!text) {
        return false;
    }
    std::string_view rest(*text);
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
    return true;
}

bool ShuffleRound::Save() const {
    std::string text(kHeader);
    text += '\n';
    text.reserve(text.size() + shown_.size() * 17);
    char digits[17];
    for (const std::uint64_t key : shown_) {
        const auto [end, result] = std::to_chars(digits, digits + 16, key, 16);
        const std::size_t length = static_cast<std::size_t>(end - digits);
        text.append(16 - length, '0');
        text.append(digits, length);
        text += '\n';
    }
    return WriteStateFile(file_, text);
}

std::optional<std::size_t> ShuffleRound::Pick(const std::vector<std::uint64_t>& keys,
                                              std::mt19937_64& random) {
    if (keys.empty()) {
        return std::nullopt;
    }
    // Removed pictures leave the round, so it never grows past the folder.
    const std::unordered_set<std::uint64_t> listed(keys.begin(), keys.end());
    std::erase_if(shown_, [&listed](std::uint64_t key) { return listed.count(key) == 0; });
    std::vector<std::size_t> open;
    open.reserve(keys.size() - std::min(keys.size(), shown_.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (shown_.count(keys[i]) == 0) {
            open.push_back(i);
        }
    }
    if (open.empty()) {
        shown_.clear();
        std::uniform_int_distribution<std::size_t> any(0, keys.size() - 1);
        return any(random);
    }
    std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
    return open[pick(random)];
}

}  // namespace murello
