/*
 * Packs picture paths into shared folder strings and one run of names, and puts them together
 * again by index. Add must receive a folder's pictures in succession to share its string, since it
 * compares with the last folder only.
 */
#include "engine/PictureListing.h"

#include <algorithm>

namespace murello {

void PictureListing::Add(std::string_view listed, std::string_view target) {
    // Cut after the last separator of either kind: the two parts give the path back whatever the cut.
    const std::size_t cut = listed.find_last_of("/\\") + 1;
    const std::string_view folder = listed.substr(0, cut);
    // The walk lists a folder's pictures one after another.
    if (folders_.empty() || folders_.back() != folder) {
        folders_.emplace_back(folder);
    }
    names_.append(listed.substr(cut));
    entries_.push_back(
        {static_cast<std::uint32_t>(folders_.size() - 1), static_cast<std::uint32_t>(names_.size())});
    if (!target.empty()) {
        targets_.emplace_back(static_cast<std::uint32_t>(entries_.size() - 1), std::string(target));
    }
}

void PictureListing::Trim() {
    folders_.shrink_to_fit();
    names_.shrink_to_fit();
    entries_.shrink_to_fit();
    targets_.shrink_to_fit();
}

std::string PictureListing::Listed(std::size_t index) const {
    const Entry& entry = entries_[index];
    // Names "a.jpg" and "bc.png" end at 5 and 11, so index 1 takes 6 characters from 5. The index
    // must be below Size().
    const std::uint32_t begin = index == 0 ? 0 : entries_[index - 1].nameEnd;
    std::string path = folders_[entry.folder];
    path.append(names_, begin, entry.nameEnd - begin);
    return path;
}

std::string PictureListing::Target(std::size_t index) const {
    // Binary search works because Add appends entry indexes in rising order.
    const auto it = std::lower_bound(targets_.begin(), targets_.end(), index,
                                     [](const auto& target, std::size_t i) { return target.first < i; });
    return it != targets_.end() && it->first == index ? it->second : std::string();
}

}  // namespace murello
