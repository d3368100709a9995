#include "platform/linux/desktop/GioBackEnds.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace murello::linuxdesktop {

namespace {

// The module lies beside the object this code is linked into (the program's library).
std::string ModulePath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&MakeGioBackEnd), &info) == 0 || info.dli_fname == nullptr) {
        return "libmurello-gio.so";
    }
    return (std::filesystem::path(info.dli_fname).parent_path() / "libmurello-gio.so").string();
}

GioBackEndEntry LoadEntry() {
    const std::string path = ModulePath();
    // Never closed: its back ends live as long as the program.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        module != nullptr ? reinterpret_cast<GioBackEndEntry>(::dlsym(module, kGioModuleEntry)) : nullptr;
    if (entry == nullptr) {
        const char* why = ::dlerror();  // NOLINT(concurrency-mt-unsafe): glibc keeps it per thread
        std::cerr << "murello: the desktop's back end cannot be loaded: " << (why != nullptr ? why : path)
                  << std::endl;
    }
    return entry;
}

}  // namespace

std::unique_ptr<BackEnd> MakeGioBackEnd(std::string_view name) {
    static const GioBackEndEntry entry = LoadEntry();
    if (entry == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<BackEnd>(entry(std::string(name).c_str()));
}

}  // namespace murello::linuxdesktop
