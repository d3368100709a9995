#pragma once
// What a walk that found no picture to show found instead, as the worker reports it to the frame.
#include <cstdint>
#include <string>

namespace murello {

enum class EmptyCause {
    Missing,     // no folder of that name
    Unreadable,  // there, but it cannot be listed
    Empty,       // no files at all
    OtherTypes,  // files, none of a type that is shown
    TypesOff,    // files that "All picture types" would show, while it is off
};

struct EmptyFolder {
    std::string folder;  // StartPath as the walk began
    EmptyCause cause = EmptyCause::Empty;
    std::uint32_t otherTypes = 0;  // with TypesOff: how many files the option would show

    bool operator==(const EmptyFolder&) const = default;
};

// The tip's, the status's and the notice's own words.
inline std::string NoPicturesIn(const std::string& folder) {
    return "no pictures in " + folder;
}

}  // namespace murello
