/*
 * Keeps the keys already said in one mutex-guarded set: inserting a key decides whether its line
 * reaches the sink, and erasing it lets the line through again.
 */
#include "engine/Notices.h"

#include <exception>

namespace murello {

Notices::Notices(Diagnostics* sink) : sink_(sink != nullptr ? sink : &stderr_) {}

void Notices::SayOnce(const std::string& key, const std::string& line) {
    {
        std::lock_guard lock(mutex_);
        if (!said_.insert(key).second) {
            return;
        }
    }
    sink_->Say(line);
}

void Notices::Forget(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    // The set is sorted, so the keys sharing the prefix stand together from lower_bound on; an
    // empty prefix clears them all.
    auto it = said_.lower_bound(prefix);
    while (it != said_.end() && it->compare(0, prefix.size(), prefix) == 0) {
        it = said_.erase(it);
    }
}

std::string CurrentErrorText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace murello
