// A document shown in a document window of the screen window, current, with its picture drawn,
// as the view benchmarks need it: the application, the window manager and the composite model
// started once, the document white.
#pragma once

#include <cstdlib>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/ProgramRun.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "window/document/EditArea.h"

struct BenchView {
    canvas* doc = nullptr;
    WindowRef window = nullptr;
    LmvrEditArea* area = nullptr;
};

// The screen screen_w × screen_h; the document height × width at 100 %, its edit rectangle
// the window's content less the scroll-bar bands. before_document runs after the start-up calls.
inline BenchView* make_bench_view(short screen_w, short screen_h, short height, short width, const char* path,
                                  void (*before_document)() = nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    StartTestApplication();
    WMResetForTests();
    SetScreenSize(screen_w, screen_h, 20);
    InitWindows();
    install_composite_model_services();
    RIP_init();
    if (before_document) before_document();
    auto* made = new BenchView;
    made->doc = make_picture(height, width, path, 0x00FFFFFF, false);
    Rect content{40, 20, short(40 + height + 15), short(20 + width + 15)};
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &made->window);
    ShowWindow(made->window);
    made->area = new LmvrEditArea(TKVRect{0, 0, short(width + 15), short(height + 15)}, *made->doc, made->window, false);
    canvas::main_buffer = made->doc;
    LmvrEditArea::SetCurrent(made->area);
    Lumivar_draw_picture(made->doc, nullptr, nullptr);
    return made;
}
