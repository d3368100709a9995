#pragma once
// Diagnostics said once per cause: a failure that comes back at every interval is said the first time
// only, until it is forgotten (the cause went away), so that it can be said again when it returns.
#include <mutex>
#include <set>
#include <string>

#include "ports/Diagnostics.h"

namespace murello {

class Notices {
  public:
    // Null: standard error.
    explicit Notices(Diagnostics* sink);

    // Says line unless key was said since it was last forgotten.
    void SayOnce(const std::string& key, const std::string& line);
    // Forgets every key that starts with prefix.
    void Forget(const std::string& prefix);

  private:
    Diagnostics* sink_;
    StderrDiagnostics stderr_;
    std::mutex mutex_;
    std::set<std::string> said_;
};

// The text of the exception being handled ("unknown error" for one that is no std::exception). Only
// inside a catch block.
std::string CurrentErrorText();

}  // namespace murello
