#pragma once
// The pictures of one walk, kept between the shuffle's picks: each path as its folder, stored once for
// all the pictures in it, and its name, packed back to back, so that 100,000 of them take a few MB.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace murello {

class PictureListing {
  public:
    // A picture as listed, and the shortcut's target when it is one (else empty).
    void Add(std::string_view listed, std::string_view target);
    // Gives back what growing left spare.
    void Trim();

    std::size_t Size() const { return entries_.size(); }
    std::string Listed(std::size_t index) const;
    std::string Target(std::size_t index) const;

  private:
    struct Entry {
        std::uint32_t folder;   // into folders_
        std::uint32_t nameEnd;  // the name runs from the previous entry's end to here in names_
    };
    std::vector<std::string> folders_;
    std::string names_;
    std::vector<Entry> entries_;
    std::vector<std::pair<std::uint32_t, std::string>> targets_;  // by entry index, in order: shortcuts
};

}  // namespace murello
