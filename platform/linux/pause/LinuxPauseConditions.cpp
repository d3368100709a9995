/*
 * Turns the wish to hear of full-screen windows and battery power into open watches, and their
 * news into one callback. Watch opens or closes them; a socket notifier then drives the
 * full-screen watch's Dispatch from the event loop. A changed answer goes through Changed to the
 * caller, who reads the new value from FullScreenShown or OnBattery.
 */
#include "platform/linux/pause/LinuxPauseConditions.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include "platform/linux/pause/UPowerWatch.h"
#include "platform/linux/pause/WaylandFullScreenWatch.h"
#include "platform/linux/pause/X11FullScreenWatch.h"

namespace murello::linuxpause {

LinuxPauseConditions::LinuxPauseConditions() = default;

LinuxPauseConditions::~LinuxPauseConditions() {
    // The empty callback is stored first, so closing the watches can call nobody.
    Watch(false, false, {});
}

// An open watch is kept and only the callback replaced; a full-screen watch that failed to open is
// tried again on the next call.
void LinuxPauseConditions::Watch(bool fullScreen, bool battery, std::function<void()> changed) {
    changed_ = std::move(changed);
    if (fullScreen && !x11_ && !wayland_) {
        StartFullScreen();
    } else if (!fullScreen) {
        // The notifier goes before the watch whose descriptor it polls.
        x11Notifier_.reset();
        x11_.reset();
        wayland_.reset();
    }
    if (battery && !upower_) {
        upower_ = std::make_unique<UPowerWatch>([this] { Changed(); });
    } else if (!battery) {
        upower_.reset();
    }
}

// A full-screen window found while opening is not reported through the callback; it shows in
// FullScreenShown.
void LinuxPauseConditions::StartFullScreen() {
    // On Wayland the compositor's own list of windows where it tells it; X11's (Xwayland's) sees only
    // the X programs.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        wayland_ = WaylandFullScreenWatch::Open({});
    }
    if (wayland_) {
        x11Notifier_ = std::make_unique<QSocketNotifier>(wayland_->FileDescriptor(), QSocketNotifier::Read);
        QObject::connect(x11Notifier_.get(), &QSocketNotifier::activated, x11Notifier_.get(), [this] {
            const bool changed = wayland_->Dispatch();
            if (wayland_->Broken()) {
                x11Notifier_->setEnabled(false);
            }
            if (changed) {
                Changed();
            }
        });
        return;
    }
    x11_ = X11FullScreenWatch::Open({});
    if (!x11_) {
        return;
    }
    x11Notifier_ = std::make_unique<QSocketNotifier>(x11_->FileDescriptor(), QSocketNotifier::Read);
    QObject::connect(x11Notifier_.get(), &QSocketNotifier::activated, x11Notifier_.get(),
                     [this] { OnX11Readable(); });
    // Events read while the watch set itself up wait in its queue, not in the descriptor.
    x11_->Dispatch();
}

void LinuxPauseConditions::OnX11Readable() {
    const bool changed = x11_->Dispatch();
    // A connection that broke stays readable for ever: no longer watched.
    if (x11_->Broken()) {
        x11Notifier_->setEnabled(false);
    }
    if (changed) {
        Changed();
    }
}

void LinuxPauseConditions::Changed() {
    if (changed_) {
        changed_();
    }
}

// At most one of the two is open; with neither, the answer is no.
bool LinuxPauseConditions::FullScreenShown() {
    return (x11_ && x11_->FullScreenShown()) || (wayland_ && wayland_->FullScreenShown());
}

bool LinuxPauseConditions::OnBattery() {
    return upower_ && upower_->OnBattery();
}

}  // namespace murello::linuxpause
