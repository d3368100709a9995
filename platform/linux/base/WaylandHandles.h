#pragma once
// RAII for Wayland's client objects: each owned pointer ends its object with the request the protocol
// names for that (WlPtr<wl_surface, wl_surface_destroy>).
#include <memory>

namespace murello::linuxbase {

template <auto Destroy>
struct WlDeleter {
    template <typename T>
    void operator()(T* p) const {
        Destroy(p);
    }
};
template <typename T, auto Destroy>
using WlPtr = std::unique_ptr<T, WlDeleter<Destroy>>;

}  // namespace murello::linuxbase
