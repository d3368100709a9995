#pragma once
// Dialog units to pixels, the way the window system converts them: a horizontal unit is a quarter of the
// dialog font's average character width, a vertical unit an eighth of its height. Pixels here are Qt's
// device-independent pixels, so high-DPI screens scale the whole dialog alike.
#include <QFont>
#include <QRect>

namespace murello::linuxqt {

struct BaseUnits {
    int x = 0;  // average character width
    int y = 0;  // character height
};

// The average width is taken over the 52 letters, rounded, as the window system measures it.
BaseUnits DialogBaseUnits(const QFont& font);

// x * num / den rounded half away from zero (MulDiv).
int MulDiv(int value, int num, int den);

QRect DialogRect(const BaseUnits& units, int x, int y, int cx, int cy);

}  // namespace murello::linuxqt
