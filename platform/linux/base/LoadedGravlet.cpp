/*
 * Opens a shared library and fills one function pointer for each function the class forwards to.
 * The forwarding methods call through these pointers without a null test, so Open hands out an
 * object only when the whole set was found.
 */
#include "platform/linux/base/LoadedGravlet.h"

#include <dlfcn.h>

#include <type_traits>
#include <utility>

namespace murello::linuxbase {

void LoadedGravlet::Closer::operator()(void* handle) const {
    ::dlclose(handle);
}

std::unique_ptr<LoadedGravlet> LoadedGravlet::Open(const std::string& path, std::string* why) {
    std::unique_ptr<LoadedGravlet> library(new LoadedGravlet);
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols out of the lookups of libraries loaded afterwards.
    library->handle_.reset(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library->handle_) {
        const char* error = ::dlerror();  // NOLINT(concurrency-mt-unsafe): glibc keeps it per thread
        *why = error != nullptr ? error : path;
        return nullptr;
    }
    bool complete = true;
    const auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
            ::dlsym(library->handle_.get(), name));
        // Only the first missing name is reported; the lookups after it leave *why alone.
        if (function == nullptr && complete) {
            complete = false;
            *why = path + " has no " + name;
        }
    };
    find(library->init_, "InitImageObject");
    find(library->format_, "ChangeImageFormat");
    find(library->width_, "GetWidth");
    find(library->height_, "GetHeight");
    find(library->stretch_, "Stretch");
    find(library->crop_, "Crop");
    find(library->save_, "Save");
    find(library->delete_, "DeleteImageObject");
    return complete ? std::move(library) : nullptr;
}

}  // namespace murello::linuxbase
