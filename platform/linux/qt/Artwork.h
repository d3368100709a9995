#pragma once
// The program's own pictures: icon 128 (16 to 256 px) and bitmap 159, compiled into the program.
#include <QIcon>
#include <QPixmap>

namespace murello::linuxqt {

QIcon MainIcon();  // icon 128, every size
// Icon 128 at size device-independent pixels, drawn for the screen's pixel ratio.
QPixmap IconPixmap(int size, qreal devicePixelRatio = 1.0);
QPixmap PictureBitmap();  // bitmap 159, 130 x 210

}  // namespace murello::linuxqt
