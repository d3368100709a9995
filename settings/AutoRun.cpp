#include "settings/AutoRun.h"

#include <string>

namespace murello {

bool UpdateAutoRun(AutoRunStore& store, const PlatformPaths& paths, std::int32_t autoRun) {
    if (autoRun != 0) {
        const std::string exe = paths.ExecutablePath();
        // An entry that starts nothing would be worse than none.
        return exe.empty() || store.Create(exe);
    }
    return !store.Exists() || store.Remove();
}

}  // namespace murello
