/*
 * Makes a document, paints it blue and runs a plug-in module's modal dialog over it, judging how
 * the program behaves while the dialog is up. The waits for events lead to check_steps_wait, which
 * works from kSteps: run starts a step and unseen returns what the step failed to show. The module
 * has an event loop of its own, so the dialog step is driven by a timer whose callback, drive,
 * moves through numbered stages. Failures of the stages gather in the Check that gCheck points to
 * and join the step's result in unseen. start_plugin_dialog_check must set gCheck before any of
 * this runs.
 */
#include "tests/checks/PluginDialogCheck.h"

#include <fstream>
#include <dlfcn.h>

#include <cctype>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/dialogs/Progress.h"
#include "app/hosts/PluginsHost.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/system/Sound.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"

namespace {

enum { kNew, kPaint, kDialog, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted blue",
    "File > Acquire > Test Dialog ran the module's modal dialog with its progress display",
};

constexpr UInt32 kBlue = 0x000000FFu, kGreen = 0x0000C000u;
constexpr int kProbeX = 60, kProbeY = 60;
// The module's Cancel button, in its dialog.
constexpr Rect kCancelRect{70, 150, 90, 220};

// State shared by the timer's stages and the step functions. Stages 0 to 4 observe the dialog, 5
// clicks Cancel and 6 idles; fires counts timer calls over the whole dialog, stage_fires those
// since the current stage began.
struct Check : CheckProgress {
    std::string unseen;  // what the dialog's stages did not show
    int stage = 0, fires = 0, stage_fires = 0;
    WindowRef cover = nullptr;
    size_t updates_before = 0;
    long beeps_before = 0;
    bool progress_seen = false, redrawn = false, answered = false, in_front = false;
};
Check* gCheck = nullptr;
EventLoopTimerRef g_timer = nullptr;

// Notes a failure without ending the dialog, so the later stages still run and Cancel is still
// reached.
void need(bool ok, const std::string& what) { check_need(gCheck->unseen, ok, what); }

std::string dialog_log() { return check_module_log("test_dialog_log"); }

// Asks the module itself for its dialog. RTLD_NOLOAD yields a handle only if the module is already
// loaded, so asking does not load it, and dlclose gives back just the reference this dlopen took.
// Null stands for no module, no such symbol or no window.
WindowRef dialog_window() {
    const auto& started = started_plugin_modules();
    if (started.loaded.empty()) return nullptr;
    void* handle = dlopen(started.loaded[0].c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    auto window = reinterpret_cast<void* (*)()>(dlsym(handle, "test_dialog_window"));
    WindowRef w = window ? static_cast<WindowRef>(window()) : nullptr;
    dlclose(handle);
    return w;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void grab(const std::string& name, ScreenPixels* screen) {
    if (GrabScreen(screen)) WritePixelsPNG(*screen, gCheck->folder + "/" + name + ".png");
}

void next_stage(Check& c) {
    ++c.stage;
    c.stage_fires = 0;
}

// Writes rows straight into the document's pixels with the top byte set to FF, then asks for a
// redraw if the services offer one.
void paint(canvas* doc, UInt32 colour) {
    std::vector<UInt32> row(size_t(doc->width), 0xFF000000u | colour);
    for (short y = 0; y < doc->height; ++y) RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// A key of the first menu for an item after its first that opens no dialog, else Command-Z
// (a key of another menu, which is refused).
std::pair<char, std::string> menu_key() {
    if (MenuRef first = GetMenuHandle(1)) {
        // Titles come back as Pascal strings, the length in byte 0 and the text from byte 1. Only
        // printable ASCII keys qualify, and three dots or the single ellipsis character in UTF-8
        // rule an item out.
        for (UInt16 i = 2; i <= CountMenuItems(first); ++i) {
            CharParameter key = 0;
            GetItemCmd(first, i, &key);
            Str255 text = {};
            GetMenuItemText(first, i, text);
            const std::string name(reinterpret_cast<const char*>(text + 1), text[0]);
            if (key > ' ' && key < 0x7F && name.find("...") == std::string::npos && name.find("\xE2\x80\xA6") == std::string::npos)
                return {char(key), name};
        }
    }
    return {'z', "Undo of the Edit menu"};
}

// The middle of the button in screen coordinates. LocalToGlobal converts by the current port, so
// the dialog's port is set for the call and the caller's restored. The local point is v (70 + 90)
// / 2 = 80, h (150 + 220) / 2 = 185.
Point cancel_point(WindowRef w) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(w);
    Point p{short((kCancelRect.top + kCancelRect.bottom) / 2), short((kCancelRect.left + kCancelRect.right) / 2)};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// Stages of the dialog, from a timer of the event loop that fires while the module's own loop
// waits for events.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    ++c.stage_fires;
    // The overall limit: 3000 fires at two sixtieths of a second are nominally 100 seconds. Cancel
    // is clicked here as well, because the module's modal loop has to end before the program can
    // go on.
    if (++c.fires > 3000 || !doc) {
        need(false, "the dialog's stages did not finish (stage " + std::to_string(c.stage) + ")");
        if (WindowRef w = dialog_window()) {
            const Point p = cancel_point(w);
            InjectMouse(kEventMouseDown, p.h, p.v);
            InjectMouse(kEventMouseUp, p.h, p.v);
        }
        // From this value it takes 103001 more fires to pass 3000 again, so a timeout is not
        // reported anew at each later fire.
        c.fires = -100000;
        return;
    }
    WindowRef dw = dialog_window();
    const Point probe = check_global_point(doc, kProbeX, kProbeY);
    ScreenPixels screen;
    switch (c.stage) {
        case 0:  // the dialog up, the progress display shown
            if (!dw || !wk_window() || !IsWindowVisible(GetDialogWindow(wk_window()))) {
                // Up to 600 fires are allowed for both windows to show. After that the stages that
                // need them are skipped and stage 5 tries Cancel.
                if (c.stage_fires < 600) return;
                need(false, "the module's dialog or its progress display never showed");
                c.stage = 5;
                return;
            }
            c.progress_seen = true;
            grab("plugin-dialog-open", &screen);
            need(FrontWindow() == dw, "the module's dialog is not the front window");
            check_say("the module's dialog and its progress display show");
            {
                // Rect runs top, left, bottom, right: a 40 by 40 window centred on the probe
                // point, so the probed pixel is covered.
                const Rect r{short(probe.v - 20), short(probe.h - 20), short(probe.v + 20), short(probe.h + 20)};
                if (CreateNewWindow(kPlainWindowClass, 0, &r, &c.cover) == noErr) ShowWindow(c.cover);
            }
            next_stage(c);
            return;
        case 1:  // a window over the document, then taken away
            if (c.stage_fires < 4) return;
            grab("plugin-dialog-covered", &screen);
            check_say("the window over the document shows " + check_hex(screen.at(probe.h, probe.v)));
            // Taken before the repaint and the uncovering, so stage 2 counts just the updates that
            // follow them.
            c.updates_before = count_of(dialog_log(), "update of a program window");
            // The document changes under the window, so that only an update drawn while the
            // dialog is up can show it once the window goes.
            paint(doc, kGreen);
            DisposeWindow(c.cover);
            c.cover = nullptr;
            next_stage(c);
            return;
        case 2: {  // the document drawn again through the host
            const bool updated = count_of(dialog_log(), "update of a program window") > c.updates_before;
            // An update passed on by the module ends the wait early, but 30 fires without one are
            // no failure, since the pixel decides. At least 4 fires pass in either case before the
            // grab.
            if (!updated && c.stage_fires < 30) return;
            if (c.stage_fires < 4) return;
            grab("plugin-dialog-uncovered", &screen);
            const UInt32 shown = screen.at(probe.h, probe.v) & 0xFFFFFF;
            check_say("after it was uncovered the document shows " + check_hex(shown));
            // The document may be drawn straight away when it changes, or on its window's
            // update through the host: either way it must show its new colour.
            check_say("the module passed " + std::to_string(count_of(dialog_log(), "update of a program window") -
                                                            c.updates_before) +
                      " update(s) of program windows to the host meanwhile");
            c.redrawn = check_near(shown, kGreen, 24);
            need(c.redrawn, "the uncovered document is not drawn again");
            if (c.redrawn) check_say("the document was redrawn after it was uncovered");
            c.beeps_before = SysBeepCount();
            {
                const auto [key, item] = menu_key();
                check_say("Command-" + std::string(1, key) + " is pressed for " + item);
                // Menu keys are usually stored as capitals, while Command without Shift types the
                // small letter. The cast matters because tolower is undefined for negative char
                // values.
                const UInt32 ch = UInt32(std::tolower(static_cast<unsigned char>(key)));
                InjectKey(0, ch, cmdKey, true);
                InjectKey(0, ch, cmdKey, false);
            }
            next_stage(c);
            return;
        }
        case 3:  // the menu key answered
            // The module's log is the evidence that the key came through its loop to the host.
            // After 200 fires the failure is noted and the click is tried all the same.
            if (dialog_log().find("menu key answered") == std::string::npos) {
                if (c.stage_fires < 200) return;
                need(false, "the menu key never reached the host");
            } else {
                c.answered = true;
                check_say("the menu key was answered with " + std::to_string(SysBeepCount() - c.beeps_before) +
                          " beep(s)");
            }
            // Counted afresh, since the menu key may have beeped itself; stage 4 must see a beep
            // that came from the click.
            c.beeps_before = SysBeepCount();
            InjectMouse(kEventMouseDown, probe.h, probe.v);
            InjectMouse(kEventMouseUp, probe.h, probe.v);
            next_stage(c);
            return;
        case 4: {  // a click on the document: a beep, the dialog stays in front
            if (dialog_log().find("click outside the dialog handled") == std::string::npos && c.stage_fires < 200)
                return;
            if (c.stage_fires < 4) return;
            grab("plugin-dialog-front", &screen);
            // Being in front is not enough: the window must also be highlighted, that is, drawn as
            // the active one.
            c.in_front = dw && FrontWindow() == dw && IsWindowHilited(dw);
            need(c.in_front, "the dialog did not stay in front after a click on the document");
            need(SysBeepCount() > c.beeps_before, "the click on the document did not beep");
            need(wk_window() != nullptr, "the progress display went away");
            if (c.in_front) check_say("the dialog stayed in front");
            next_stage(c);
            return;
        }
        case 5:  // Cancel
            if (dw) {
                const Point p = cancel_point(dw);
                InjectMouse(kEventMouseDown, p.h, p.v);
                InjectMouse(kEventMouseUp, p.h, p.v);
            }
            // Stage 6 has no case, so the timer fires idly until unseen removes it.
            next_stage(c);
            return;
        default:
            return;
    }
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New...")) check_fail(*gCheck, "plug-in dialog", "no File menu");
            break;
        case kPaint:
            paint(doc, kBlue);
            break;
        case kDialog:
            // The module's loop runs on the stopped clock, each wait moving it on; the timer
            // drives the stages from inside that loop, and goes once the step is judged.
            TestSetTickCount(TickCount());
            // Installed before the pick, because once the module's modal loop runs, the stages
            // depend on this timer.
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr,
                                  &g_timer);
            if (!check_pick_menu(gCheck->answers, "File", std::vector<std::string>{"Acquire", "Test Dialog"}))
                check_fail(*gCheck, "plug-in dialog", "no File menu");
            // Acquire reads a PostScript file into a document of its bounding box.
            std::ofstream(gCheck->folder + "/page.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 300 200\n";
            // The stream above is a temporary, closed at the end of its statement, so the file is
            // complete before its name is given to the file dialog.
            gCheck->answers->OpenFiles({gCheck->folder + "/page.eps"});
            break;
        default:
            break;
    }
}

// An empty result means the step passed. The first two steps are only grabbed; the dialog step is
// judged from the module's log and from the failures the stages noted.
std::string unseen(canvas*, int step, const std::string& png) {
    std::string out;
    if (step != kDialog) {
        GrabScreenToPNG(png);
        return out;
    }
    // The timer goes first, so that drive cannot act on the program once judging begins, and the
    // real clock comes back for whatever follows.
    if (g_timer) RemoveEventLoopTimer(g_timer);
    g_timer = nullptr;
    TestUseRealClock();
    const std::string log = dialog_log();
    check_need(out, log.find("Cancel reached the module") != std::string::npos, "Cancel never reached the module");
    check_need(out, log.find("dialog closed") != std::string::npos, "the module's dialog did not close");
    check_need(out, wk_window() == nullptr, "the progress display stayed after the module ended");
    if (!gCheck->unseen.empty()) check_need(out, false, gCheck->unseen);
    GrabScreenToPNG(png);
    return out;
}

void finish() { check_finish(*gCheck, "plug-in dialog"); }

const CheckSteps kSteps{"plugin-dialog", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void prepare_plugin_dialog_check(const std::string& installation) {
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
}

void start_plugin_dialog_check(const std::string& folder) {
    // Static, because gCheck and the callbacks go on using it after this function returns.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Passing takes both the flag and having got through every step; before the check starts the
// answer is false.
bool plugin_dialog_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
