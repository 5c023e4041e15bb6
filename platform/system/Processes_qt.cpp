// Bringing the program to the front: its one screen window raised and activated.
#include <QGuiApplication>
#include <QWidget>

#include "platform/ae/AEDataModel.h"
#include "platform/system/Processes.h"
#include "platform/ui/Screen_qt.h"

OSErr SetFrontProcess(const ProcessSerialNumber* psn) {
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    Boolean same = false;
    if (!psn || SameProcess(psn, &self, &same) != noErr || !same) return procNotFound;
    // Off screen there is no other program to come in front of.
    if (QGuiApplication::platformName() == "offscreen") return noErr;
    if (QWidget* screen = ScreenWidget()) {
        screen->raise();
        screen->activateWindow();
    }
    return noErr;
}
