/*
 * Caches the primary screen's size and work area in device pixels. The constructor and
 * primaryScreenChanged both go through Follow, which moves the signal connections to the new
 * screen, then Refresh, which measures it and stores the result under the mutex for ScreenSize and
 * WorkArea.
 */
#include "platform/linux/qt/QtScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace murello::linuxqt {

namespace {
std::int32_t Device(int logical, qreal ratio) {
    return static_cast<std::int32_t>(std::lround(logical * ratio));
}
}  // namespace

void QtScreenGeometry::Measure(const QScreen* screen, Size& size, Rect& workArea) {
    if (screen == nullptr) {
        size = {};
        workArea = {};
        return;
    }
    const qreal ratio = screen->devicePixelRatio();
    const QRect geometry = screen->geometry();
    const QRect available = screen->availableGeometry();
    size.width = Device(geometry.width(), ratio);
    size.height = Device(geometry.height(), ratio);
    // Right and bottom are exclusive. A 1280x800 screen at x 1920, ratio 1.5, with 30 logical
    // pixels taken at the top gives 0, 45, 1920, 1200.
    workArea.left = Device(available.x() - geometry.x(), ratio);
    workArea.top = Device(available.y() - geometry.y(), ratio);
    workArea.right = workArea.left + Device(available.width(), ratio);
    workArea.bottom = workArea.top + Device(available.height(), ratio);
}

QtScreenGeometry::QtScreenGeometry() {
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* screen) {
        Follow(screen);
        Refresh();
    });
    Follow(QGuiApplication::primaryScreen());
    Refresh();
}

void QtScreenGeometry::Follow(QScreen* screen) {
    if (followed_ != nullptr) {
        // Drops the destroyed connection as well; otherwise the old screen's end would null the
        // pointer to the new one.
        disconnect(followed_, nullptr, this, nullptr);
    }
    followed_ = screen;
    if (screen == nullptr) {
        return;
    }
    connect(screen, &QScreen::geometryChanged, this, &QtScreenGeometry::Refresh);
    connect(screen, &QScreen::availableGeometryChanged, this, &QtScreenGeometry::Refresh);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &QtScreenGeometry::Refresh);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &QtScreenGeometry::Refresh);
    connect(screen, &QObject::destroyed, this, [this] { followed_ = nullptr; });
}

void QtScreenGeometry::Refresh() {
    Size size;
    Rect area;
    Measure(followed_, size, area);
    // Measured before locking, so readers on other threads wait only for two assignments.
    std::lock_guard lock(mutex_);
    size_ = size;
    workArea_ = area;
}

Size QtScreenGeometry::ScreenSize() {
    std::lock_guard lock(mutex_);
    return size_;
}

Rect QtScreenGeometry::WorkArea() {
    std::lock_guard lock(mutex_);
    return workArea_;
}

}  // namespace murello::linuxqt
