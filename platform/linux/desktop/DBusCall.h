#pragma once
// A synchronous method call on the session bus with a bounded wait.
#include <string>

#include "platform/linux/desktop/BackEnd.h"
#include "platform/linux/desktop/GLibHandles.h"

namespace murello::linuxdesktop {

struct DBusTarget {
    const char* name;
    const char* path;
    const char* interface;
};

// Takes ownership of a floating args. reply is null on failure and the status says why.
Status CallSessionBus(const DBusTarget& target, const char* method, GVariant* args, GVariantPtr& reply,
                      int timeoutMs = 5000);

}  // namespace murello::linuxdesktop
