#pragma once
// When and how the user is told of a folder with no picture to show: once per folder and cause in a
// run (a cause that comes back every walk is no news); with the count of files "All picture types"
// would show while it is off, and the offer to turn it on.
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/EmptyFolder.h"

namespace murello {

struct Balloon {
    std::string title;
    std::string text;
    std::string action;  // empty: nothing to choose
};

inline constexpr std::string_view kAllTypesAction = "Show all picture types";

class NoPicturesNotice {
  public:
    // What to show for report, or nothing when its folder and cause were told already.
    std::optional<Balloon> Consider(const EmptyFolder& report);
    // The user chose the last balloon shown: true (once) when it offered to turn "All picture types" on.
    bool TakeOffer();
    // Another balloon of the program took the place of ours: a click on it is not ours.
    void Superseded() { offer_ = false; }

  private:
    std::set<std::pair<std::string, EmptyCause>> told_;
    bool offer_ = false;
};

}  // namespace murello
