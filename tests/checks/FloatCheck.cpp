/*
 * Drives Select > Float and Float Copy in the running program one step at a time and judges the
 * outcome from the document's pixels and a screen grab. at_wait hands kSteps to the shared step
 * runner, with run_action as the part that acts and unseen_in_grab as the part that judges. The
 * two meet in gCheck: run_action stores the canvas's pixels just before a float, and unseen
 * compares with them afterwards. The order of the steps matters, since the later ones work on the
 * document the earlier ones left.
 */
#include "tests/checks/FloatCheck.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "materials/CurrentPattern.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/AppleEventHandlers.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "commands/menus/WindowMenu.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "window/document/EditArea.h"

namespace {


enum {
    kNew, kPaint, kAll, kFloat, kOpen, kUndo, kAllAgain, kCopy, kOpenAgain, kUndoCopy, kAllThird, kFloatThird,
    kDeleteSource, kStepCount
};
// Indexed by the step enum, so both lists change together. An extra sentence would not compile,
// but a forgotten one would shift those after it and leave a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the canvas is painted and shown",
    "Select > All selected the canvas",
    "Select > Float: a floater holds the pixels and the paths, the canvas under it is paper",
    "the Edit menu names the float",
    "Edit > Undo: the floater is gone and every pixel of the canvas is back",
    "Select > All selected the canvas again",
    "Float Copy: a floater holds the pixels and the canvas is as it was",
    "the Edit menu names the float",
    "Edit > Undo: the copied floater is gone and the canvas is as it was",
    "Select > All selected the canvas a third time",
    "Select > Float floated it again",
    "with the floater read as the clone source, Layers > Delete Layer deleted it and the clone source with it",
};

struct Check : CheckProgress {
    std::vector<UInt32> shown;    // the screen over the painted canvas
    std::vector<UInt32> planes;   // the canvas's pixels before the float
};
// Null until start_float_check runs, which is what float_check_started tests. The helpers below
// use it unchecked, so they may run only after the start.
Check* gCheck = nullptr;

void (&say)(const std::string&) = check_say;
// Nothing in this file sets passed back to true, so one failure decides what finish reports even
// if later steps go well.
void fail(const std::string& why) {
    gCheck->passed = false;
    say("float check: " + why);
}

canvas* (&document)() = check_document;

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item))
        fail("no menu \"" + title + "\" in the menu bar");
}

std::string (&undo_item)() = check_undo_item;

// The screen at a grid of picture points inside the canvas, clear of the marquee's edge.
std::vector<UInt32> screen_grid(canvas* doc, const std::string& png) {
    ScreenPixels screen;
    std::vector<UInt32> out;
    // A failed grab gives an empty grid, which unseen counts as a failure wherever it looks at the
    // screen.
    if (!GrabScreen(&screen)) return out;
    WritePixelsPNG(screen, png);
    // LocalToGlobal works in the current port, so the document's window has to be made current
    // first.
    SetPortWindowPort(doc->window);
    // On a canvas 100 wide, x takes 8, 21, 34, 47, 60, 73 and 86; the next, 99, is past the limit
    // of 92.
    for (int y = 8; y < doc->height - 8; y += 13)
        for (int x = 8; x < doc->width - 8; x += 13) {
            Point p{short(y), short(x)}, w{0, 0};
            doc->edit_area->picture_point_to_window_point(&p, &w);
            LocalToGlobal(&w);
            // Points off the screen are left out, so a window that has moved can change the grid's
            // length as well as its colours.
            if (w.h >= 0 && w.v >= 0 && w.h < screen.width && w.v < screen.height)
                out.push_back(screen.at(w.h, w.v) & 0x00FFFFFF);
        }
    return out;
}

// The canvas's colours; the top bytes are the selection, which the Float command removes.
std::vector<UInt32> canvas_pixels(canvas* doc) {
    std::vector<UInt32> v(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, v.data() + size_t(y) * size_t(doc->width));
    for (UInt32& p : v) p &= 0x00FFFFFF;
    return v;
}

// Red follows x and green follows y, each wrapping at 256, so a shifted picture differs. At (100,
// 10), 300 & 0xFF is 0x2C and 50 is 0x32, which gives 0x2C3240. The top byte stays zero.
UInt32 pattern(int x, int y) { return UInt32((x * 3) & 0xFF) << 16 | UInt32((y * 5) & 0xFF) << 8 | 0x40; }

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // The row is read first because its top bytes must survive; only the 24 colour bits are
        // replaced.
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (int x = 0; x < doc->width; ++x)
            row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | pattern(x, y);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// The floater holds the painted pixels, opaque, and a copy of the selection's paths.
bool floater_holds_the_pixels(canvas* doc) {
    // The cast gives null both when there is no floater and when the floater is not a layer.
    auto* f = dynamic_cast<layer*>(doc->floating_picture);
    if (!f || !f->pd.valid() || emptyqueue(&f->friskets)) return false;
    for (int y = 0; y < doc->height; y += 7)
        for (int x = 0; x < doc->width; x += 7) {
            UInt32 v = 0;
            // Subtracting the origin turns a canvas point into the floater's own coordinates: with
            // origin_h at 10, canvas x 14 is read from column 4.
            RIP_pb_get(f->pd, short(y - f->origin_v), short(x - f->origin_h), 1, &v);
            // All 32 bits are compared, so a pixel with the right colour but anything in its top
            // byte fails too.
            if (v != pattern(x, y)) return false;
        }
    return true;
}

bool canvas_is_paper(canvas* doc) {
    const std::vector<UInt32> now = canvas_pixels(doc);
    for (UInt32 v : now)
        if ((v & 0x00FFFFFF) != (doc->paper_color & 0x00FFFFFF)) return false;
    return true;
}

// The observer comes off before the answers are released, so at_wait is not called again without
// them. The changed flag is cleared ahead of the quit event, which the program sends to its own
// process instead of exiting directly.
void finish() {
    SetMainLoopWaitObserver(nullptr);
    gCheck->answers.reset();
    if (canvas* doc = document()) doc->changed = false;
    say(gCheck->passed ? "float check passed." : "float check failed.");
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kPaint: paint(doc); break;
        case kAll:
        case kAllAgain:
        case kAllThird: pick("Select", "All"); break;
        case kFloat:
        case kFloatThird:
            // Copied before the command is picked, because afterwards the canvas no longer holds
            // these pixels.
            gCheck->planes = canvas_pixels(doc);
            pick("Select", "Float");
            break;
        case kDeleteSource:
            // Nothing in the program reads a layer as the clone source yet; the check puts it there.
            clone_source = dynamic_cast<picture*>(doc->floating_picture);
            if (!clone_source) fail("no floater to read as the clone source");
            pick("Layers", "Delete Layer");
            break;
        case kCopy:
            gCheck->planes = canvas_pixels(doc);
            execute_command("MenuOther|Float_Copy", CMDParams{});
            break;
        case kOpen:
        case kOpenAgain:
            // Opened once, the menu's Undo item names the newest record.
            pick("Edit", "");
            break;
        // The two undo steps land here. The item's title is asked for at this moment because it
        // changes with the step it would undo.
        default:
            pick("Edit", undo_item());
            break;
    }
}

// What the step left that it should not have; empty when all is as it should be.
std::string unseen(canvas* doc, int step, const std::vector<UInt32>& grid) {
    std::string out;
    auto need = [&](bool ok, const char* what) {
        if (!ok) out += std::string(out.empty() ? "" : ", ") + what;
    };
    // The grid kept at kPaint is the reference for the later steps, as floating or undoing must
    // not alter what is seen.
    const bool same_screen = !grid.empty() && grid == gCheck->shown;
    switch (step) {
        case kPaint:
            gCheck->shown = grid;
            need(!grid.empty(), "no screen grab");
            break;
        case kAll:
        case kAllAgain:
        case kAllThird: need(doc->selection_flags[kSelSelectionActive] != 0, "no selection"); break;
        case kFloatThird: need(floater_holds_the_pixels(doc), "the floater does not hold the pixels and paths"); break;
        case kDeleteSource:
            need(!doc->floating_picture && emptyqueue(&doc->children), "the floater is left");
            // The current pattern may take over as the source; the floater may not stay it.
            need(clone_source == nullptr || clone_source == GetCurrentPatternFromLibrary(),
                 "the deleted floater is still the clone source");
            break;
        case kOpen:
        // The same title is expected after Float and after Float Copy.
        case kOpenAgain: need(undo_item() == "Undo Float", "the Undo item names another step"); break;
        case kFloat:
        case kCopy:
            need(floater_holds_the_pixels(doc), "the floater does not hold the pixels and paths");
            // Float must leave paper behind, while Float Copy must leave the canvas equal to the
            // pixels stored just before it.
            need(step == kFloat ? canvas_is_paper(doc) : canvas_pixels(doc) == gCheck->planes,
                 step == kFloat ? "the canvas under it is not paper" : "the canvas changed");
            need(same_screen, "the screen shows another picture");
            break;
        case kUndo:
        case kUndoCopy:
            // A leftover could sit in floating_picture or in the children list, so both have to be
            // empty.
            need(!doc->floating_picture && emptyqueue(&doc->children), "a floater is left");
            need(canvas_pixels(doc) == gCheck->planes, "the canvas's pixels differ");
            need(same_screen, "the screen shows another picture");
            break;
        default: break;
    }
    return out;
}

// What the step's screen grab, written to png, and the document show against what it should.
std::string unseen_in_grab(canvas* doc, int step, const std::string& png) {
    return unseen(doc, step, screen_grid(doc, png));
}

const CheckSteps kSteps{"float", kSaid, kStepCount, run_action, unseen_in_grab, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_float_check(const std::string& folder) {
    // Static because at_wait uses it from the main loop after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool float_check_started() { return gCheck != nullptr; }
// Both parts are needed: a run that stopped halfway has no failure recorded but has not reached
// kStepCount.
bool float_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
