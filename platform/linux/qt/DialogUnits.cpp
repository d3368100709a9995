/*
 * Measures a font and scales dialog units by it, in whole numbers throughout.
 */
#include "platform/linux/qt/DialogUnits.h"

#include <QFontMetrics>
#include <cstdlib>

namespace murello::linuxqt {

BaseUnits DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    BaseUnits units;
    // Halves are rounded up: 390 pixels for the 52 letters give 15, then 16 / 2 = 8.
    units.x = (letters / 26 + 1) / 2;
    units.y = metrics.height();
    if (units.x <= 0) {
        units.x = 1;
    }
    if (units.y <= 0) {
        units.y = 1;
    }
    return units;
}

// den must be positive. 35 / 4 becomes 37 / 4 = 9, and -35 / 4 becomes -37 / 4 = -9; the wide
// product cannot overflow.
int MulDiv(int value, int num, int den) {
    const long long product = static_cast<long long>(value) * num;
    const long long half = den / 2;
    return static_cast<int>(product >= 0 ? (product + half) / den : (product - half) / den);
}

QRect DialogRect(const BaseUnits& units, int x, int y, int cx, int cy) {
    return QRect(MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4),
                 MulDiv(cy, units.y, 8));
}

}  // namespace murello::linuxqt
