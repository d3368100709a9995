// user-dirs.dirs: any text gives nothing or an absolute path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/linux/base/LinuxPlatformPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The same text is parsed once for each home value, so the rule on absolute paths is held to
    // under both; getting no directory back also passes.
    for (const char* home : {"/home/fuzz", ""}) {
        const auto dir = murello::linuxbase::ParseUserDir(text, "XDG_PICTURES_DIR", home);
        if (dir) {
            FUZZ_CHECK(!dir->empty() && dir->front() == '/');
        }
    }
    return 0;
}
