#pragma once
// The shuffle's round: which pictures of the walk have been shown since the round began. A picture is
// known by a 64-bit hash of its listed path, so the round of 100,000 pictures stays small in memory and
// on disk. The round is kept in a small text file in the data folder, replaced atomically; a file that
// is damaged, hostile (not a plain file) or too big is not read and is replaced by the next save.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace murello {

inline constexpr std::string_view kShuffleStateName = "shuffle-round";
// Far above the 17 bytes a picture takes (about 490,000 pictures).
inline constexpr std::uintmax_t kMaxShuffleStateBytes = 8u << 20;

std::uint64_t PictureKey(std::string_view listedPath);

class ShuffleRound {
  public:
    explicit ShuffleRound(std::filesystem::path stateFile);

    // Reads the file once; false (and an empty round) when it is missing, damaged, not a plain file or
    // larger than kMaxShuffleStateBytes.
    bool Load();
    // Writes the round; false on failure (the round in memory stays, the old file too).
    bool Save() const;

    // One of keys the round has not shown yet, chosen at random; when every key was shown, a new round
    // starts first. Keys no longer listed leave the round. Nothing for an empty list.
    std::optional<std::size_t> Pick(const std::vector<std::uint64_t>& keys, std::mt19937_64& random);
    void MarkShown(std::uint64_t key) { shown_.insert(key); }

    std::size_t ShownCount() const { return shown_.size(); }
    bool Contains(std::uint64_t key) const { return shown_.count(key) != 0; }

  private:
    std::filesystem::path file_;
    std::unordered_set<std::uint64_t> shown_;
};

}  // namespace murello
