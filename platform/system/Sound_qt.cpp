#include <QApplication>

#include "platform/system/PlatformApp.h"
#include "platform/system/Sound.h"

void SysBeep(short) {
    if (PlatformApplicationRunning()) QApplication::beep();
}
