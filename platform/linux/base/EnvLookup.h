#pragma once
// Environment lookups behind a function, so the adapters can be tested without touching the process's
// own environment.
#include <functional>
#include <optional>
#include <string>

namespace murello::linuxbase {

// Gives a variable's value, or nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment (getenv).
EnvLookup ProcessEnvironment();

// An XDG base directory: $var when it is set to an absolute path (relative ones are ignored, as the XDG
// base directory rules say), else $HOME + fallback. Empty when neither is usable.
std::string XdgBaseDir(const EnvLookup& env, const std::string& var, const std::string& homeRelativeFallback);

// $HOME, or the password database's home when HOME is unset; empty when neither is known.
std::string HomeDir(const EnvLookup& env);

}  // namespace murello::linuxbase
