#include <QApplication>

#include "platform/system/PlatformApp.h"
#include "platform/system/Sound.h"

namespace {
long gBeeps = 0;
}

void SysBeep(short) {
    // Counted before the check, so requests made without a running application count too.
    ++gBeeps;
    if (PlatformApplicationRunning()) QApplication::beep();
}

long SysBeepCount() { return gBeeps; }
