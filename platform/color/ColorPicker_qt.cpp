#include <QColorDialog>

#include "platform/color/ColorPicker.h"
#include "platform/system/PlatformApp.h"

Boolean GetColor(Point, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor) {
    if (!PlatformApplicationRunning() || !inColor || !outColor) return false;
    QString title = prompt ? QString::fromUtf8(reinterpret_cast<const char*>(prompt + 1), prompt[0])
                           : QString();
    QColor start = QColor::fromRgba64(inColor->red, inColor->green, inColor->blue);
    QColor chosen = QColorDialog::getColor(start, nullptr, title);
    if (!chosen.isValid()) return false;
    QRgba64 c = chosen.rgba64();
    *outColor = RGBColor{c.red(), c.green(), c.blue()};
    return true;
}
