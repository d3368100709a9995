#pragma once
// The shuffle's round: which pictures of the walk have been shown since the round began. A picture is
// known by a 64-bit hash of its listed path, so the round of 100,000 pictures stays small in memory and
// on disk. The round is kept in a small text file in the data folder, replaced atomically, or extended by
// the lines of the pictures shown since it was last written while nothing else touched it; a file that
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
    bool Save();

    // One of the listed keys the round has not shown yet, chosen at random, in two steps for a listing
    // kept between picks. BeginDraw: keys no longer listed leave the round; gives the indices of keys not
    // shown yet. Draw: takes one of them out at random, in constant time; when none is left, a new round
    // of all `listed` begins first. Nothing when listed is 0.
    std::vector<std::uint32_t> BeginDraw(const std::vector<std::uint64_t>& keys);
    std::optional<std::size_t> Draw(std::vector<std::uint32_t>& open, std::size_t listed,
                                    std::mt19937_64& random);

    void MarkShown(std::uint64_t key) {
        if (shown_.insert(key).second) {
            unsaved_.push_back(key);
        }
    }

    std::size_t ShownCount() const { return shown_.size(); }
    bool Contains(std::uint64_t key) const { return shown_.count(key) != 0; }

  private:
    bool Rewrite();

    std::filesystem::path file_;
    std::unordered_set<std::uint64_t> shown_;
    // Shown since the file was last written, and its size then; a round that lost keys is written whole.
    std::vector<std::uint64_t> unsaved_;
    std::uintmax_t savedBytes_ = 0;
    bool rewrite_ = true;
};

}  // namespace murello
