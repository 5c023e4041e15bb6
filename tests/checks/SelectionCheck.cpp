#include "tests/checks/SelectionCheck.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/startup/AppleEventHandlers.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "window/document/EditArea.h"
#include "window/document/Zoom.h"

namespace {

constexpr UInt32 kStepTicks = 300;
// The ants' phase moves at most once every 4 ticks: the first grab of the phase step comes
// this many ticks on.
constexpr UInt32 kPhaseTicks = 12;

// What each step does once the step before it is seen through, and what the screen must show
// along the watched edge after it: ants or none.
struct Step {
    const char* menu;
    const char* item;  // empty: the step runs code of its own
    bool ants;
    const char* said;
};
const Step kSteps[] = {
    {"File", "New...", false, "File > New made a document"},
    {"Select", "All", true, "Select > All: the screen shows marching ants on the canvas edge"},
    {"", "", true, "a later grab shows them a phase on"},
    {"Select", "None", false, "Select > None: the ants are gone"},
    {"Select", "Reselect", true, "Select > Reselect: the ants are back"},
    {"Select", "Hide Marquee", false, "Select > Hide Marquee: the ants are hidden"},
    {"Select", "Show Marquee", true, "Select > Show Marquee: the ants are shown"},
    {"Edit", "", false, "Edit > Undo: the selection is undone and its ants are gone"},
    {"", "", true, "a played rectangle in style 1 shows ants on its edge"},
    {"", "", true, "after a zoom the ants follow the rectangle"},
    {"", "", true, "after a scroll the ants follow the rectangle"},
};
constexpr int kStepCount = int(sizeof kSteps / sizeof kSteps[0]);
enum { kNew, kAll, kPhase, kNone, kReselect, kHide, kShow, kUndo, kPlayed, kZoom, kScroll };

struct Check {
    std::string folder;
    int step = 0;
    bool started = false;  // the step's action has run
    UInt32 since = 0;
    int waits = 0;
    bool passed = true;
    std::unique_ptr<DialogAnswerer> answers;
    std::vector<UInt32> last_edge;  // the watched edge's pixels at the last grab
};
Check* gCheck = nullptr;

void (&say)(const std::string&) = check_say;
void fail(const std::string& why) {
    gCheck->passed = false;
    say("selection check: " + why);
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) say("  " + f);
}

canvas* (&document)() = check_document;

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item))
        fail("no menu \"" + title + "\" in the menu bar");
}

std::string (&undo_item)() = check_undo_item;

// The rectangle the played script adds, and the picture rectangle whose top edge is watched.
Rect played_rect(canvas* doc) {
    return {short(doc->height / 4), short(doc->width / 4), short(doc->height / 2), short(doc->width / 2)};
}
Rect watched(canvas* doc, int step) {
    return step >= kPlayed ? played_rect(doc) : Rect{0, 0, doc->height, doc->width};
}

// The screen pixels along the watched rectangle's top edge, between its corners, where no other
// window (a palette) lies over the document's.
std::vector<UInt32> edge_pixels(canvas* doc, const Rect& r, const std::string& png) {
    ScreenPixels screen;
    std::vector<UInt32> out;
    if (!GrabScreen(&screen)) return out;
    WritePixelsPNG(screen, png);
    SetPortWindowPort(doc->window);
    for (int x = r.left + 4; x < r.right - 4; ++x) {
        Point p{r.top, short(x)}, w{0, 0};
        doc->edit_area->picture_point_to_window_point(&p, &w);
        LocalToGlobal(&w);
        WindowRef front = nullptr;
        FindWindow(w, &front);
        if (front == doc->window && w.h >= 0 && w.v >= 0 && w.h < screen.width && w.v < screen.height)
            out.push_back(screen.at(w.h, w.v) & 0x00FFFFFF);
    }
    return out;
}
int black_of(const std::vector<UInt32>& v) {
    int n = 0;
    for (UInt32 p : v) n += p == 0;
    return n;
}

// A rectangle selection in style 1 made by the script command's text, played as a script
// plays it.
bool play_rectangle(canvas* doc) {
    const Rect r = played_rect(doc);
    char line[160];
    std::snprintf(line, sizeof line, "rectangle_selection top %d left %d bottom %d right %d style 1", r.top,
                  r.left, r.bottom, r.right);
    return check_play_line(gCheck->folder, line);
}

void finish() {
    SetMainLoopWaitObserver(nullptr);
    gCheck->answers.reset();
    if (canvas* doc = document()) doc->changed = false;
    say(gCheck->passed ? "selection check passed." : "selection check failed.");
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

void next() {
    ++gCheck->step;
    gCheck->started = false;
    gCheck->since = TickCount();
    gCheck->waits = 0;
}

bool run_action(canvas* doc, int step) {
    const Step& s = kSteps[step];
    if (s.item[0]) {
        pick(s.menu, s.item);
        return true;
    }
    switch (step) {
        case kUndo:
            pick("Edit", undo_item());
            return true;
        case kPlayed:
            return play_rectangle(doc);
        case kZoom:
            zoom_window(doc->view_scale * 2, doc->edit_area, true, nullptr);
            return true;
        case kScroll:
            doc->edit_area->move_window(-doc->width / 16, -doc->height / 16);
            return true;
        default:
            return true;  // the phase: only time passes
    }
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    canvas* doc = document();
    ++c.waits;
    if (c.step >= kStepCount) return;
    if (!c.started) {
        if (c.step != kNew && !doc) {
            fail("no document");
            finish();
            return;
        }
        if (!run_action(doc, c.step)) fail(std::string("could not ") + kSteps[c.step].said);
        c.started = true;
        c.since = TickCount();
        return;
    }
    // A few waits, so that the menu pick ran and the window drew; the phase step waits for
    // the ants to move.
    const UInt32 settle = c.step == kPhase ? kPhaseTicks : 20;
    if (TickCount() - c.since < settle || c.waits < 10) return;
    if (c.step == kNew) {
        if (!doc) {
            if (TickCount() - c.since > kStepTicks) {
                fail("File > New made no document window");
                finish();
            }
            return;
        }
        say(std::string(kSteps[kNew].said) + " of " + std::to_string(doc->width) + " x " +
            std::to_string(doc->height));
        next();
        return;
    }
    const std::string png = c.folder + "/step" + std::to_string(c.step) + ".png";
    const std::vector<UInt32> edge = edge_pixels(doc, watched(doc, c.step), png);
    const int black = black_of(edge);
    const bool ants = black > 0 && black < int(edge.size());
    bool ok = ants == kSteps[c.step].ants && !edge.empty();
    if (c.step == kPhase) ok = ok && edge != c.last_edge;
    if (c.step == kUndo) ok = ok && !is_selection(doc, nullptr);
    if (c.step >= kPlayed) ok = ok && !doc->selection_state && is_selection(doc, nullptr);
    // What the step looks for may come a few frames later (the ants move on the screen's own
    // timer): grab again until it shows or the step's time is up.
    if (!ok && TickCount() - c.since < kStepTicks) return;
    say(std::string(kSteps[c.step].said) + " (" + std::to_string(black) + " of " +
        std::to_string(edge.size()) + " edge pixels black; " + png + ")");
    if (!ok) fail(std::string("not seen: ") + kSteps[c.step].said);
    c.last_edge = edge;
    next();
    if (c.step == kStepCount) finish();
}

}  // namespace

void start_selection_check(const std::string& folder) {
    static Check check;
    check.folder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    check.since = TickCount();
    SetMainLoopWaitObserver(at_wait);
}

bool selection_check_started() { return gCheck != nullptr; }
bool selection_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
