#pragma once
// What a C library allocated for us with malloc (xcb replies and events, sd-bus string lists), owned
// until it is handed back with free.
#include <cstdlib>
#include <memory>

namespace murello::linuxbase {

struct FreeWithFree {
    // The one place that hands the C libraries' allocations back.
    void operator()(void* p) const { std::free(p); }  // NOLINT(cppcoreguidelines-no-malloc)
};
template <typename T>
using Malloced = std::unique_ptr<T, FreeWithFree>;

}  // namespace murello::linuxbase
