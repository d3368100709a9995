/*
 * Both images come from Qt resource paths, so a path that is not compiled in shows as an empty
 * picture, not an error.
 */
#include "platform/linux/qt/Artwork.h"

namespace murello::qtui {

QIcon MainIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/murello/murello-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/murello/murello-32.png"), QSize(32, 32));
    return icon;
}

// There is no scaling: 17 already gets the 32-pixel image.
QPixmap IconPixmap(int size) {
    return QPixmap(size <= 16 ? QStringLiteral(":/murello/murello-16.png")
                              : QStringLiteral(":/murello/murello-32.png"));
}

QPixmap PictureBitmap() {
    return QPixmap(QStringLiteral(":/murello/bitmap159.bmp"));
}

}  // namespace murello::qtui
