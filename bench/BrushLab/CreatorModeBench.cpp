// Brush Creator mode entered and left, against activating an ordinary document window: the
// wait the user has each time the Brush Creator's window and a document change places in front.
//   ours  the Brush Creator's scratch pad made current (the mode entered: the ordinary palette
//         arrangement stored in the settings file, the grid and tracing paper set aside, the
//         brush tool chosen, the menu bar and shortcut table swapped, its view tree activated)
//         and an ordinary document made current again (the mode left: the Brush Creator's own
//         arrangement stored, the ordinary one restored, the tool, grid and menus given back)
//   peer  the same two changes of the current document between two ordinary windows
// Counters: ours_ns and peer_ns (per iteration) and ours_over_peer (1: as fast as the peer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "BrushLab/window/BLEventHandler.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushCreatorHost.h"
#include "app/startup/ProgramRun.h"
#include "app/workspace/SettingsFile.h"
#include "bench/OursOverPeer.h"
#include "bench/ShippedResources.h"
#include "bench/SmokeRun.h"
#include "commands/menus/MenuBars.h"
#include "commands/shortcuts/SCKManager.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "framework/XMLFileReading.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

// The two menu bars as start-up builds them: the main one shown, the Brush Creator's kept off.
void build_menu_bars() {
    install_localized_resource_lookup(shipped_resource);
    if (!CSCKManager::InitSCKHandlers()) return;
    ClearMenuBar();
    InsertContainer("MainLumivarMenuBar", true, false);
    CSCKManager::SwitchTable("BrushCreatorShortcutKeyTable");
    InsertContainer("BrushCreatorMenuBar", true, true);
    CSCKManager::SwitchTable("MainShortcutKeyTable");
}

using Clock = std::chrono::steady_clock;

struct Doc {
    canvas* doc = nullptr;
    WindowRef window = nullptr;
    LmvrEditArea* area = nullptr;
};

Doc make_doc(short top, short width, short height, bool brushCreator) {
    Doc d;
    d.doc = make_picture(height, width, "/tmp/creator-mode-bench.lmv", 0x00FFFFFF, false);
    const short w = short(width + (brushCreator ? 389 : 0) + 15), h = short(height + (brushCreator ? 68 : 0) + 15);
    Rect content{top, 20, short(top + h), short(20 + w)};
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &d.window);
    d.doc->window = d.window;
    ShowWindow(d.window);
    d.area = new LmvrEditArea(TKVRect{0, 0, w, h}, *d.doc, d.window, brushCreator);
    return d;
}

struct Scene {
    Doc a, b, pad;
    BLEventHandler* handler = nullptr;
};

Scene& scene() {
    static Scene* s = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // A home of the run's own, removed at its end.
        static const TestTempFolder home;
        setenv("HOME", home.path().c_str(), 1);
        StartTestApplication();
        WMResetForTests();
        SetScreenSize(1600, 1200, 20);
        InitWindows();
        install_composite_model_services();
        RIP_init();
        ContentsManager::GetInstance().SetInstallFolder(std::string(LUMIVAR_SOURCE_DIR) + "/resources");
        install_brush_creator_host();
        build_menu_bars();
        auto* made = new Scene;
        made->a = make_doc(40, 600, 400, false);
        made->b = make_doc(60, 600, 400, false);
        made->pad = make_doc(80, 354, 498, true);
        buffers.push_back(made->a.doc);
        buffers.push_back(made->b.doc);
        buffers.push_back(made->pad.doc);
        make_buffer_active(made->a.doc);
        made->handler = new BLEventHandler(*made->pad.area, true);
        made->pad.doc->brush_lab_handler = made->handler;
        return made;
    }();
    return *s;
}

double activate_ns(canvas* doc) {
    const auto t0 = Clock::now();
    make_buffer_active(doc);
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

void BrushCreatorModeSwitch(benchmark::State& state) {
    Scene& s = scene();
    double ours = 0, peer = 0;
    bool entered = true;
    for (auto _ : state) {
        ours += activate_ns(s.pad.doc);
        entered &= s.handler->interfaceActive();
        ours += activate_ns(s.a.doc);
        peer += activate_ns(s.b.doc);
        peer += activate_ns(s.a.doc);
    }
    if (!entered || s.handler->interfaceActive()) state.SkipWithError("Brush Creator mode was not entered and left");
    if (!GetMenuInfo("BrushLab|Canvas").menu) state.SkipWithError("the menu bars were not built");
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BrushCreatorModeSwitch)
    ->Iterations(SmokeIterations(20))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
