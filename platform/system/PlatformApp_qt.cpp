#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/system/PlatformApp.h"

namespace {
std::unique_ptr<QApplication> gApp;
}

bool PlatformStartApplication(int& argc, char** argv) {
    if (gApp) return true;
    // Without any display the program still runs its non-interactive work off screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "Lumivar: no display found; running off screen.\n");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    gApp = std::make_unique<QApplication>(argc, argv);
    return gApp != nullptr;
}

void PlatformEndApplication() { gApp.reset(); }

bool PlatformApplicationRunning() { return gApp != nullptr; }
