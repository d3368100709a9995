#pragma once
// The program's own pictures: icon 128 (16 and 32 px) and bitmap 159, compiled into the program.
#include <QIcon>
#include <QPixmap>

namespace murello::qtui {

QIcon MainIcon();              // icon 128, both sizes
QPixmap IconPixmap(int size);  // one image of icon 128
QPixmap PictureBitmap();       // bitmap 159, 130 x 210

}  // namespace murello::qtui
