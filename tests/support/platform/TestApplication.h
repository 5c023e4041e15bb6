// Test hook: the application object for a test that needs the window system (headless under
// QT_QPA_PLATFORM=offscreen); the test ends it with PlatformEndApplication.
#pragma once

#include "platform/system/PlatformApp.h"

inline bool StartTestApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    return PlatformStartApplication(argc, argv);
}
