/*
 * Builds a path in the folder of the loaded object that contains this very function, which dladdr
 * finds from the function's address.
 */
#include "platform/linux/base/ProgramLibraryFolder.h"

#include <dlfcn.h>

#include <filesystem>

namespace murello::linuxbase {

std::string BesideProgramLibrary(const std::string& name) {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&BesideProgramLibrary), &info) == 0 ||
        info.dli_fname == nullptr) {
        return name;
    }
    return (std::filesystem::path(info.dli_fname).parent_path() / name).string();
}

}  // namespace murello::linuxbase
