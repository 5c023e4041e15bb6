// The screen under the offscreen platform with one 1024 x 1024 document window, for one
// benchmark's run: the application ends with it, before the process's own static objects go.
#pragma once

#include <cstdlib>

#include "platform/events/Events.h"
#include "platform/system/PlatformApp.h"
#include "platform/ui/MacWindows.h"

class ScreenSession {
public:
    static constexpr short kSide = 1024;

    ScreenSession() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "lumivar_bench";
        static char* argv[] = {name, nullptr};
        PlatformStartApplication(argc, argv);
        InitWindows();
        const Rect r{100, 40, short(100 + kSide), short(40 + kSide)};
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &r, &window);
        ShowWindow(window);
        Settle();
    }
    ~ScreenSession() {
        DisposeWindow(window);
        PlatformEndApplication();
    }
    // Runs what is waiting, the windows' updates drawn.
    static void Settle() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e))
            if (e.what == updateEvt) {
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
    }
    WindowRef window = nullptr;
};
