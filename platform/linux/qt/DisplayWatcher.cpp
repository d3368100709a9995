/*
 * Wakes on the layout watch's descriptor and calls changed_ after a quiet settleMs.
 */
#include "platform/linux/qt/DisplayWatcher.h"

namespace murello::linuxqt {

// watch must not be null: its descriptor is taken here.
DisplayWatcher::DisplayWatcher(std::unique_ptr<linuxdesktop::X11LayoutWatch> watch,
                               std::function<void()> changed, int settleMs)
    : watch_(std::move(watch)),
      changed_(std::move(changed)),
      notifier_(watch_->Descriptor(), QSocketNotifier::Read) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { changed_(); });
    connect(&notifier_, &QSocketNotifier::activated, this, [this] {
        if (watch_->TakeChanges()) {
            // Starting a running timer begins the wait again, so a burst ends in one call.
            settle_.start();
        }
    });
}

}  // namespace murello::linuxqt
