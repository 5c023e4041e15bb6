// The application object for a fuzz target that lays out text or runs scripts (headless under
// QT_QPA_PLATFORM=offscreen), made once and ended before the program's own objects go. Its
// run-time folder lies in the target's folder of its own, not in the temporary folder, and what
// the window system says about hostile input (a picture file's decoder's complaints) is not shown.
// A page is laid out once before the application's end is set for the program's exit: the font
// caches the layout makes go after the application, which holds their fonts.
#pragma once

#include <sys/stat.h>

#include <QTextDocument>
#include <QtGlobal>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "tests/support/platform/TestApplication.h"

inline bool StartFuzzApplication() {
    static const bool started = [] {
        const std::string runtime = FuzzFolder() + "/runtime";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        if (!StartTestApplication()) return false;
        {
            QTextDocument page;
            page.setHtml("<h1>a</h1><p>b <b>c</b> <i>d</i> <tt>e</tt></p>");
            (void)page.size();
        }
        std::atexit(PlatformEndApplication);
        return true;
    }();
    return started;
}
