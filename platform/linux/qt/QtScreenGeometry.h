#pragma once
// The primary screen in device pixels from QScreen. QScreen may only be asked on the user-interface
// thread, but the worker needs the size while it fits a picture: the values are kept here, refreshed on
// the user-interface thread whenever a screen changes, and read under a lock from any thread.
#include <QObject>
#include <mutex>

#include "platform/linux/desktop/ScreenGeometry.h"

class QScreen;

namespace murello::linuxqt {

class QtScreenGeometry : public QObject, public linuxdesktop::ScreenGeometry {
    Q_OBJECT
  public:
    // Create on the user-interface thread, after the application object.
    QtScreenGeometry();

    Size ScreenSize() override;
    Rect WorkArea() override;

    // Logical size times the device pixel ratio; the work area from the available geometry, relative to
    // the screen's own origin.
    static void Measure(const QScreen* screen, Size& size, Rect& workArea);

  private:
    void Refresh();
    void Follow(QScreen* screen);

    std::mutex mutex_;
    Size size_;
    Rect workArea_;
    QScreen* followed_ = nullptr;
};

}  // namespace murello::linuxqt
