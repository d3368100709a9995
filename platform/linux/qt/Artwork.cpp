#include "platform/linux/qt/Artwork.h"

namespace murello::linuxqt {

namespace {

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

}  // namespace

QIcon MainIcon() {
    QIcon icon;
    for (const int size : kIconSizes) {
        icon.addFile(QStringLiteral(":/murello/murello-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QPixmap IconPixmap(int size, qreal devicePixelRatio) {
    return MainIcon().pixmap(QSize(size, size), devicePixelRatio);
}

QPixmap PictureBitmap() {
    return QPixmap(QStringLiteral(":/murello/bitmap159.bmp"));
}

}  // namespace murello::linuxqt
