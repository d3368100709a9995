/*
 * Finds base directories through a lookup function passed in, with the password database as a
 * second source for the home. XdgBaseDir tries its variable first and otherwise builds on HomeDir.
 * An empty string passes up to the caller when nothing was found.
 */
#include "platform/linux/base/EnvLookup.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace murello::linuxbase {

EnvLookup ProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        // Safe beside other threads: nothing changes the environment once the program runs.
        const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

std::string HomeDir(const EnvLookup& env) {
    if (auto home = env("HOME"); home && !home->empty()) {
        return *home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A return of 0 with a null result means the user has no entry, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr) {
        return result->pw_dir;
    }
    return {};
}

std::string XdgBaseDir(const EnvLookup& env, const std::string& var,
                       const std::string& homeRelativeFallback) {
    if (auto value = env(var); value && !value->empty() && value->front() == '/') {
        return *value;
    }
    std::string home = HomeDir(env);
    if (home.empty()) {
        return {};
    }
    // "/home/u" and "/home/u/" with ".config" both give "/home/u/.config".
    if (home.back() != '/') {
        home += '/';
    }
    return home + homeRelativeFallback;
}

}  // namespace murello::linuxbase
