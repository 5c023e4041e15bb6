/*
 * Lets the user choose a colour, from a test's answerer if one is current and otherwise from Qt's
 * dialog. Either way outColor is written only on a choice, so a cancel returns false and leaves it
 * as it was.
 */
#include <QColorDialog>

#include "platform/color/ColorPicker.h"
#include "platform/system/PlatformApp.h"
#include "platform/ui/DialogAnswering.h"

#include <cstdio>

Boolean GetColor(Point, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor) {
    if (!inColor || !outColor) return false;
    // A Pascal string: byte 0 holds the length and the text follows, so no terminator is looked
    // for.
    QString title = prompt ? QString::fromUtf8(reinterpret_cast<const char*>(prompt + 1), prompt[0])
                           : QString();
    // A test's answerer answers the picker at once.
    if (DialogAnswering* answerer = DialogAnswering::Current()) {
        Asked q;
        q.kind = AskKind::ColorPicker;
        q.title = title.toStdString();
        char start[32];
        std::snprintf(start, sizeof start, "%04X %04X %04X", inColor->red, inColor->green, inColor->blue);
        q.detail = start;
        Answer a;
        if (!answerer->Take(q, &a) || a.cancel) return false;
        *outColor = RGBColor{a.red, a.green, a.blue};
        answerer->Note("chosen");
        return true;
    }
    if (!PlatformApplicationRunning()) return false;
    QColor start = QColor::fromRgba64(inColor->red, inColor->green, inColor->blue);
    QColor chosen = QColorDialog::getColor(start, nullptr, title);
    // The dialog reports a cancel as an invalid colour.
    if (!chosen.isValid()) return false;
    QRgba64 c = chosen.rgba64();
    *outColor = RGBColor{c.red(), c.green(), c.blue()};
    return true;
}
