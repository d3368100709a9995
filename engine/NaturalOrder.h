#pragma once
// Name order as people expect it: runs of digits compare by their value ("2.jpg" before "10.jpg"), the
// rest letter by letter with ASCII letter case ignored; names equal so far are ordered by their bytes,
// so the order is the same on every run.
#include <string_view>

namespace murello {

bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace murello
