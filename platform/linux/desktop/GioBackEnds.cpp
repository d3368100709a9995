/*
 * Turns a back-end name into an object made by the GIO module, which is opened at the first
 * request. The entry found then, or its absence, is kept for the rest of the run, so a failed load
 * is not tried again.
 */
#include "platform/linux/desktop/GioBackEnds.h"

#include <dlfcn.h>

#include <iostream>
#include <string>

#include "platform/linux/base/ProgramLibraryFolder.h"

namespace murello::linuxdesktop {

namespace {

GioBackEndEntry LoadEntry() {
    const std::string path = linuxbase::BesideProgramLibrary("libmurello-gio.so");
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
    // Ownership passes from the module to the caller here; null for an unknown name passes
    // through.
    return std::unique_ptr<BackEnd>(entry(std::string(name).c_str()));
}

}  // namespace murello::linuxdesktop
